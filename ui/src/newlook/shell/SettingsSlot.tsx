// The Settings dialog's place: mounted on first use, then kept; it carries the tab asked for.
import { useLayoutEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';
import { closeModal, returnFocus, showModal } from './modal';

export function SettingsSlot({ open, tab, onClose }: { open: boolean; tab: string; onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const before = useRef<Element | null>(null);
  useLayoutEffect(() => {
    if (open) {
      if (!dialog.current?.open) before.current = document.activeElement;
      showModal(dialog.current);
    } else if (dialog.current?.open) {
      closeModal(dialog.current);
      returnFocus(before.current);
    }
  }, [open]);
  return (
    <dialog
      ref={dialog}
      className="nl-settings"
      aria-label="Settings"
      data-tab={tab}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="nl-settings-panel">
        <header className="nl-drawer-head">
          <h2>Settings</h2>
          <button type="button" className="nl-icon-button" aria-label="Close settings" title="Close settings" onClick={onClose}>
            <Icon name="x" size={18} />
          </button>
        </header>
        <div className="nl-settings-tab" role="tabpanel" aria-label={tab} data-tab={tab} />
      </div>
    </dialog>
  );
}
