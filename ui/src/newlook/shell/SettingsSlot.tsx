// The Settings dialog's place: mounted on first use, then kept; it carries the tab asked for. The
// dialog's content is loaded on first open, so Settings stays out of the dashboard's first load.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';
import { closeModal, returnFocus, showModal } from './modal';

const SettingsModal = lazy(() => import('../settings/SettingsModal'));

export const SETTINGS_CLOSE_MS = 200;

export function SettingsSlot({ open, tab, onClose }: { open: boolean; tab: string; onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const before = useRef<Element | null>(null);
  const [closing, setClosing] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useLayoutEffect(() => {
    if (open) {
      if (!dialog.current?.open) before.current = document.activeElement;
      showModal(dialog.current);
    } else if (dialog.current?.open) {
      closeModal(dialog.current);
      returnFocus(before.current);
    }
    setClosing(false);
  }, [open]);

  useEffect(() => () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
  }, []);

  // The panel fades out first; a second request while it does is ignored.
  const requestClose = useCallback(() => {
    if (closeTimer.current) return;
    if (prefersReducedMotion()) {
      onClose();
      return;
    }
    setClosing(true);
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      onClose();
    }, SETTINGS_CLOSE_MS);
  }, [onClose]);

  return (
    <dialog
      ref={dialog}
      className={`nl-settings${closing ? ' prefs-closing' : ''}`}
      aria-label="Settings"
      data-tab={tab}
      onCancel={(event) => {
        event.preventDefault();
        requestClose();
      }}
      onMouseDown={(event) => {
        const rect = event.currentTarget.getBoundingClientRect();
        const outside =
          event.target === event.currentTarget &&
          (event.clientX < rect.left || event.clientX > rect.right || event.clientY < rect.top || event.clientY > rect.bottom || rect.width === 0);
        if (outside) requestClose();
      }}
    >
      <div className="nl-settings-panel">
        <Suspense
          fallback={
            <header className="nl-drawer-head">
              <h2>Settings</h2>
              <button type="button" className="nl-icon-button" aria-label="Close settings" title="Close" onClick={requestClose}>
                <Icon name="x" size={18} />
              </button>
            </header>
          }
        >
          <SettingsModal open={open} initialTab={tab} onClose={requestClose} />
        </Suspense>
      </div>
    </dialog>
  );
}
