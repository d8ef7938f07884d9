// The `mac` step: asks macOS for Screen Recording, without which other apps' window titles stay
// hidden from the tracker. Only macOS shows it; Linux has no such permission.
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../OnboardingKit';
import { AppMark } from '../../stages/AppMark';
import type { JourneyMemory } from '../../flow/stepScreen';
import {
  afterAsk,
  afterRecheck,
  askScreenCapture,
  canOpen,
  captureStatusOf,
  captureView,
  initialCapture,
  isAllowed,
  nativeCaptureCommands,
  RELAUNCH_LINE,
  type CaptureCommands,
  type CaptureState,
  type CaptureStatus,
} from './screenCapture';
import './mac.css';

/** A still of the settings pane: its path in the title bar and the app's row with its switch. */
function SettingsPicture({ allowed }: { allowed: boolean }) {
  return (
    <div className="ob-settings-still" aria-hidden="true">
      <div className="ob-settings-still__bar">
        <span className="ob-settings-still__lights"><i /><i /><i /></span>
        <span className="ob-settings-still__path">Privacy &amp; Security › Screen Recording</span>
      </div>
      <div className="ob-settings-still__row">
        <AppMark size={26} />
        <span className="ob-settings-still__name">Zendaro</span>
        <span className={['ob-settings-still__switch', allowed ? 'is-on' : ''].filter(Boolean).join(' ')} data-on={allowed ? 'true' : 'false'} />
      </div>
    </div>
  );
}

export interface ScreenCapturePromptProps {
  memory: JourneyMemory;
  commands?: CaptureCommands;
}

export function ScreenCapturePrompt({ memory, commands = nativeCaptureCommands }: ScreenCapturePromptProps) {
  const [state, setState] = useState<CaptureState>(() => initialCapture(captureStatusOf(memory.captureStatus)));
  const current = useRef(state);
  const live = useRef(true);
  const apply = (next: { state: CaptureState; report: CaptureStatus | null }) => {
    if (!live.current) return;
    current.current = next.state;
    setState(next.state);
    // The journey keeps the last report for the next visit of this step.
    if (next.report !== null) memory.captureStatus = next.report;
  };
  const applyRef = useRef(apply);
  applyRef.current = apply;

  useEffect(() => {
    live.current = true;
    const recheck = () => {
      void commands
        .status()
        .catch(() => 'unknown' as const)
        .then((answer) => applyRef.current(afterRecheck(current.current, answer)));
    };
    const onVisible = () => {
      if (document.visibilityState === 'visible') recheck();
    };
    recheck();
    window.addEventListener('focus', recheck);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      live.current = false;
      window.removeEventListener('focus', recheck);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [commands]);

  const open = () => {
    if (!canOpen(current.current)) return;
    const busy = { ...current.current, busy: true };
    current.current = busy;
    setState(busy);
    void askScreenCapture(commands)
      .catch(() => ({ status: 'unknown' as const, prompted: false, opened: false }))
      .then((result) => applyRef.current(afterAsk(current.current, result)));
  };

  const view = captureView(state);
  return (
    <div className="ob-capture">
      <SettingsPicture allowed={isAllowed(state.status)} />
      <p className="ob-capture__why">
        macOS keeps window titles behind Screen Recording. I read the titles. I never take screenshots or record your screen.
      </p>
      {view.button === 'hidden' ? null : (
        <Button onClick={open} disabled={view.button === 'disabled' || state.busy} aria-busy={state.busy || undefined}>
          {state.busy ? 'Opening System Settings…' : 'Open System Settings'}
        </Button>
      )}
      <p className="ob-capture__status" aria-live="polite">{view.statusLine}</p>
      {view.relaunch ? <p className="ob-capture__relaunch">{RELAUNCH_LINE}</p> : null}
    </div>
  );
}
