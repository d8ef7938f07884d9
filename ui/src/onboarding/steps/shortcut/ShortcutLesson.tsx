// The `shortcut` step: the start/stop shortcut as key caps that light up while the person holds
// them. While the journey shows, the tray leaves the global shortcut unregistered, so the keys
// reach this page; the lesson registers nothing itself.
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText, invoke, isDesktopHost } from '../../../platform';
import { readLocalSwitch } from '../../../services/localSwitches';
import type { GlobalShortcutStatus } from '../../../services/quickActions/useGlobalShortcutStatus';
import type { StepScreenProps } from '../../flow/stepScreen';
import {
  ALL_HELD,
  NOTHING_HELD,
  followShortcut,
  keyCaps,
  shortcutFor,
  shortcutStatusLine,
  spokenShortcut,
  type HeldKeys,
} from './shortcutKeys';
import './shortcut.css';

function useAcceleratorLabel(): string | null {
  const [label, setLabel] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    invoke<GlobalShortcutStatus>('get_global_shortcut_status')
      .then((status) => {
        if (live && typeof status?.acceleratorLabel === 'string') setLabel(status.acceleratorLabel);
      })
      .catch((error: unknown) => console.warn('[ONBOARDING] get_global_shortcut_status failed:', errorText(error)));
    return () => {
      live = false;
    };
  }, []);
  return label;
}

export function ShortcutLesson({ answers, platform, update, checkpoint }: StepScreenProps) {
  // Read once: turning it on belongs to Settings, not to the lesson.
  const [on] = useState(() => readLocalSwitch('global-shortcut-enabled') === '1');
  const label = useAcceleratorLabel();
  const shortcut = useMemo(() => shortcutFor(label, platform), [label, platform]);
  const caps = useMemo(() => keyCaps(shortcut, platform), [shortcut, platform]);
  const [held, setHeld] = useState<HeldKeys>(NOTHING_HELD);
  const heldRef = useRef(held);
  const done = answers.lesson.shortcutDone;
  const doneRef = useRef(done);
  doneRef.current = done;
  // The root hands new closures on every render; the listeners stay put.
  const actions = useRef({ update, checkpoint });
  actions.current = { update, checkpoint };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const step = followShortcut(shortcut, heldRef.current, event as KeyboardEvent & { type: 'keydown' | 'keyup' }, platform);
      heldRef.current = step.held;
      setHeld(step.held);
      if (!step.complete) return;
      event.preventDefault();
      if (doneRef.current) return;
      doneRef.current = true;
      actions.current.update((current) => ({ ...current, lesson: { ...current.lesson, shortcutDone: true } }));
      actions.current.checkpoint();
    };
    const onBlur = () => {
      heldRef.current = NOTHING_HELD;
      setHeld(NOTHING_HELD);
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
      window.removeEventListener('blur', onBlur);
    };
  }, [shortcut, platform]);

  const drawn = done ? ALL_HELD : held;
  return (
    <div className={['ob-shortcut', done ? 'is-done' : ''].filter(Boolean).join(' ')}>
      <div className="ob-shortcut__caps" role="group" aria-label={spokenShortcut(caps)}>
        {caps.map((cap, index) => (
          <span key={cap.id} className="ob-shortcut__slot" aria-hidden="true">
            {index > 0 ? <span className="ob-shortcut__plus">+</span> : null}
            <kbd className={['ob-keycap', drawn[cap.id] ? 'is-pressed' : ''].filter(Boolean).join(' ')} data-cap={cap.id} data-pressed={drawn[cap.id] ? 'true' : 'false'}>
              {cap.label}
            </kbd>
          </span>
        ))}
      </div>
      <p className="ob-shortcut__status" aria-live="polite">{shortcutStatusLine(on, done)}</p>
    </div>
  );
}
