// The `recap` step: today's timeline as the dashboard draws it, with the practice as its last slot.
// The day is read here and handed to the framed timeline page, which only draws it.
import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import { Button } from '../../OnboardingKit';
import { useReducedMotion } from '../../useReducedMotion';
import { practiceDone } from '../../model/derived';
import { PRACTICE_SECONDS } from '../../model/answers';
import type { StepScreenProps } from '../../flow/stepScreen';
import { dayMessage, framePath, fromPeer, readReady, readSize, readTheme, type FrameTheme, type OnboardingDay } from '../../../onboardingTimeline/timelineBridge';
import { practiceChain, practiceNote } from './practiceChain';
import './recap.css';

export const RECAP_TEXTS = {
  emptyTitle: 'Nothing recorded yet.',
  emptyBody: `This step shows your own time. It takes ${PRACTICE_SECONDS} seconds: light the candle, then work somewhere else.`,
  emptyButton: `Do the ${PRACTICE_SECONDS}-second practice`,
  loading: 'Reading today’s timeline…',
  failed: 'Couldn’t read today’s timeline. Your time is still recorded.',
  retry: 'Try again',
  frameTitle: 'Today’s timeline, as the dashboard shows it',
} as const;

export const READ_FAILED_LOG = "[ONBOARDING] Couldn't read today's timeline:";
export const FRAME_MIN_SESSION_MS = 1000;
export const FALLBACK_FRAME_HEIGHT = 200;
export const FRAME_EXTRA = 160;
export const FRAME_EXTRA_SHORT = 120;
export const SHORT_WINDOW = 760;
/** Marks for the start-up bench: the step's mount and the frame's first drawn day. */
export const RECAP_MOUNT_MARK = 'zendaro:recap-mount';
export const RECAP_DRAWN_MARK = 'zendaro:recap-frame-drawn';

export type RecapLoader = () => Promise<OnboardingDay>;

type ReadState = { phase: 'loading' } | { phase: 'failed' } | { phase: 'day'; day: OnboardingDay };

function documentTheme(): FrameTheme {
  return readTheme(document.documentElement.getAttribute('data-theme'));
}

function useDocumentTheme(): FrameTheme {
  const [theme, setTheme] = useState<FrameTheme>(documentTheme);
  useEffect(() => {
    const observer = new MutationObserver(() => setTheme(documentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

function useInnerHeight(): number {
  const [height, setHeight] = useState(() => window.innerHeight);
  useEffect(() => {
    const onResize = () => setHeight(window.innerHeight);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return height;
}

function mark(name: string): void {
  try {
    performance.mark(name);
  } catch {
    // A page without the timing interface measures nothing.
  }
}

export function TimelineFrame({ day }: { day: OnboardingDay }) {
  const frame = useRef<HTMLIFrameElement | null>(null);
  const [ready, setReady] = useState(false);
  const [content, setContent] = useState<number | null>(null);
  const theme = useDocumentTheme();
  const innerHeight = useInnerHeight();
  const reduced = useReducedMotion();

  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      if (!fromPeer(event, window.location.origin, frame.current?.contentWindow ?? null)) return;
      if (readReady(event.data)) {
        setReady(true);
        return;
      }
      const height = readSize(event.data);
      if (height === null) return;
      if (height > 0) mark(RECAP_DRAWN_MARK);
      setContent(height);
    };
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, []);

  useEffect(() => {
    if (!ready) return;
    frame.current?.contentWindow?.postMessage(dayMessage(day, theme, FRAME_MIN_SESSION_MS), window.location.origin);
  }, [ready, day, theme]);

  const shown = content !== null && content > 0;
  const height = (content ?? FALLBACK_FRAME_HEIGHT) + (innerHeight < SHORT_WINDOW ? FRAME_EXTRA_SHORT : FRAME_EXTRA);
  const style: CSSProperties = {
    height,
    opacity: shown ? 1 : 0,
    transform: shown ? 'none' : 'translateY(10px)',
    transition: reduced ? 'none' : 'opacity 0.42s ease, transform 0.42s ease',
  };
  return (
    <iframe
      ref={frame}
      className="ob-recap__frame"
      src={framePath}
      title={RECAP_TEXTS.frameTitle}
      aria-label={RECAP_TEXTS.frameTitle}
      style={style}
      data-frame-ready={ready ? 'true' : 'false'}
    />
  );
}

export interface RecapStepProps extends Pick<StepScreenProps, 'answers' | 'jump'> {
  loadDay: RecapLoader | null;
}

export function RecapStep({ answers, jump, loadDay }: RecapStepProps) {
  const done = practiceDone(answers);
  const [read, setRead] = useState<ReadState>({ phase: 'loading' });
  const attempt = useRef(0);
  useEffect(() => mark(RECAP_MOUNT_MARK), []);

  const readDay = useCallback(() => {
    const run = ++attempt.current;
    setRead({ phase: 'loading' });
    const started = loadDay ? loadDay() : Promise.reject(new Error('No day loader on this screen.'));
    started.then(
      (day) => {
        if (run === attempt.current) setRead({ phase: 'day', day });
      },
      (error: unknown) => {
        console.error(READ_FAILED_LOG, error);
        if (run === attempt.current) setRead({ phase: 'failed' });
      },
    );
  }, [loadDay]);

  useEffect(() => {
    if (done) readDay();
    return () => {
      attempt.current += 1;
    };
  }, [done]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!done) {
    return (
      <div className="ob-recap ob-recap--empty" data-recap-state="empty">
        <p className="ob-recap__empty-title"><strong>{RECAP_TEXTS.emptyTitle}</strong></p>
        <p className="ob-recap__empty-body">{RECAP_TEXTS.emptyBody}</p>
        <Button onClick={() => jump('timer')}>{RECAP_TEXTS.emptyButton}</Button>
      </div>
    );
  }
  if (read.phase === 'loading') {
    return (
      <div className="ob-recap" data-recap-state="loading">
        <p className="ob-recap__status" role="status">{RECAP_TEXTS.loading}</p>
      </div>
    );
  }
  if (read.phase === 'failed') {
    return (
      <div className="ob-recap" data-recap-state="failed">
        <p className="ob-recap__alert" role="alert">{RECAP_TEXTS.failed}</p>
        <Button variant="ghost" onClick={readDay}>{RECAP_TEXTS.retry}</Button>
      </div>
    );
  }
  return (
    <div className="ob-recap" data-recap-state="day">
      <p className="ob-recap__note">{practiceNote(practiceChain(read.day.records), answers.practiceSeconds)}</p>
      <TimelineFrame day={read.day} />
    </div>
  );
}
