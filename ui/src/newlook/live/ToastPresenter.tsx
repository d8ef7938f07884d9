// The toast: kept on the top layer above any modal dialog, announced politely from inside the
// top-most dialog so assistive technology hears it there too.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Icon } from '../../components/Icon';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';
import { topModal } from '../shell/modal';
import { useToast } from './stores';
import { toastTone, toneClass } from './toastTone';

export const TOAST_LEAVE_MS = 150;
export const ANNOUNCE_DELAY_MS = 100;

type PopoverElement = HTMLDivElement & { showPopover?: () => void; hidePopover?: () => void };

function reshow(element: PopoverElement | null) {
  if (!element || typeof element.showPopover !== 'function') return;
  try {
    if (element.matches(':popover-open')) element.hidePopover?.();
    element.showPopover();
  } catch {
    // A browser without the Popover API leaves the toast in the page's own layer.
  }
}

export function ToastPresenter() {
  const text = useToast();
  const [shown, setShown] = useState(text);
  const [leaving, setLeaving] = useState(false);
  const [fresh, setFresh] = useState(false);
  const [announced, setAnnounced] = useState('');
  const [dialog, setDialog] = useState<HTMLDialogElement | null>(null);
  const ref = useRef<PopoverElement>(null);
  const previous = useRef(text);

  useEffect(() => {
    const was = previous.current;
    previous.current = text;
    if (text) {
      setShown(text);
      setLeaving(false);
      setFresh(Boolean(was) && was !== text);
      setAnnounced('');
      const timer = setTimeout(() => setAnnounced(text), ANNOUNCE_DELAY_MS);
      return () => clearTimeout(timer);
    }
    setAnnounced('');
    if (!was) return;
    if (prefersReducedMotion()) {
      setShown('');
      return;
    }
    setLeaving(true);
    const timer = setTimeout(() => {
      setShown('');
      setLeaving(false);
    }, TOAST_LEAVE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  // The top layer stacks in order of showing: re-show the toast whenever the top-most dialog changes.
  useEffect(() => {
    const follow = () => {
      const top = topModal();
      setDialog((current) => (current === top ? current : top));
    };
    follow();
    const observer = new MutationObserver(follow);
    observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['open'], childList: true });
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    const element = ref.current;
    if (shown) reshow(element);
    else if (element?.hidePopover) {
      try {
        if (element.matches(':popover-open')) element.hidePopover();
      } catch {
        // Nothing to hide without the Popover API.
      }
    }
  }, [dialog, shown]);

  const tone = toastTone(shown);
  const classes = ['toast', shown ? toneClass(tone) : '', leaving ? 'is-leaving' : '', fresh && !leaving ? 'is-new' : ''].filter(Boolean).join(' ');
  const status = (
    <div className="nl-visually-hidden" role="status" aria-live="polite">
      {announced}
    </div>
  );
  return (
    <>
      <div ref={ref} className={classes} popover="manual" aria-hidden="true" data-empty={shown ? undefined : ''}>
        {shown && (
          <>
            <Icon name={tone === 'done' ? 'check' : 'info'} size={16} />
            <span>{shown}</span>
          </>
        )}
      </div>
      {dialog ? createPortal(status, dialog) : status}
    </>
  );
}
