// The screen after a sign-in while the app decides where to go: a candle, the greeting, a bar and
// a status line that grows more candid the longer it takes.
import './kit.css';
import { useEffect, useRef, useState } from 'react';
import { CandleArt } from '../../components/CandleArt';
import { Button } from '../OnboardingKit';
import { useReducedMotion } from '../useReducedMotion';
import type { ChromeKind } from './chrome';
import { JourneyScreen } from './JourneyScreen';
import { SETUP_TEXT, SETUP_TIMES, isSetupStalled, nextSetupProgress, setupStatusLine, setupTitle, type RestoreInfo, type SetupInfo } from './setupScreenModel';

export interface SetupScreenProps {
  setup: SetupInfo;
  restore?: RestoreInfo | null;
  onRetry?: () => void;
  chrome?: ChromeKind;
}

/** Milliseconds since the screen first showed, re-read at each moment its text changes. */
function useShownFor(): number {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    const began = performance.now();
    const moments = [SETUP_TIMES.candleLitAfterMs, SETUP_TIMES.secondLineAfterMs, SETUP_TIMES.slowAfterMs, SETUP_TIMES.stalledAfterMs];
    const ids = moments.map((ms) => window.setTimeout(() => setElapsed(performance.now() - began), ms));
    return () => ids.forEach((id) => window.clearTimeout(id));
  }, []);
  return elapsed;
}

export function SetupScreen({ setup, restore = null, onRetry, chrome }: SetupScreenProps) {
  const reduced = useReducedMotion();
  const elapsed = useShownFor();
  const measured = useRef<number | null>(null);
  measured.current = nextSetupProgress(measured.current, restore);
  const progress = measured.current;
  const lit = reduced || elapsed >= SETUP_TIMES.candleLitAfterMs;
  const { title, emphasis } = setupTitle(setup);
  const stalled = isSetupStalled(elapsed, restore, Boolean(onRetry));
  const status = setupStatusLine(setup, elapsed, restore, Boolean(onRetry));
  return (
    <JourneyScreen
      layout="setup"
      screen="setup"
      className="ob-setup"
      chrome={chrome}
      eyebrow={<span className="ob-setup__candle"><CandleArt size={112} stage={2} lit={lit} animate={!reduced} /></span>}
      title={<>{title} <em>{emphasis}</em></>}
      body={
        <div className="ob-setup__body" data-setup-kind={setup.kind}>
          {progress === null ? (
            <div className="ob-setup__bar is-working" role="progressbar" aria-label="Getting ready"><span className="ob-setup__fill" /></div>
          ) : (
            <div className="ob-setup__bar" role="progressbar" aria-label="Getting ready" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress)}>
              <span className="ob-setup__fill" style={{ width: `${progress}%` }} />
            </div>
          )}
          <p className="ob-setup__status" aria-live="polite">{status}</p>
          {stalled && onRetry ? (
            <Button variant="ghost" className="ob-setup__retry" onClick={onRetry}>{SETUP_TEXT.retry}</Button>
          ) : null}
        </div>
      }
    />
  );
}

export default SetupScreen;
