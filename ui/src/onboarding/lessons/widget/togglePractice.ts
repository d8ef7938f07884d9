// The lesson widget's start/stop button and the toasts both lessons show on it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CardTone } from '../../../widget/cards/presentation';
import { practiceErrorText, type PracticeSession } from '../../practice/practiceSession';
import type { LessonClock } from '../timer/TimerLesson';

export const TOAST_LIFETIME_MS = 2800;

export const TOGGLE_TEXTS = {
  otherRunning: 'Another session is running. I leave it alone.',
  stopFailed: 'Couldn’t stop the practice',
  startFailed: 'Couldn’t start the practice',
} as const;

export interface LessonToast {
  icon: string;
  tone: CardTone;
  text: string;
}

export const infoToast = (text: string): LessonToast => ({ icon: 'info', tone: 'idle', text });
export const doneToast = (text: string): LessonToast => ({ icon: 'check', tone: 'productive', text });

type TogglePractice = Pick<PracticeSession, 'running' | 'external' | 'busy' | 'start' | 'stop'>;

/**
 * Running: stop. Another session running: leave it and say so. Otherwise start with the answers'
 * project. Resolves true when the practice started or stopped.
 */
export async function togglePractice(input: { practice: TogglePractice; projectId: string | null; toast: (toast: LessonToast) => void }): Promise<boolean> {
  const { practice, projectId, toast } = input;
  if (practice.busy) return false;
  if (practice.running) {
    try {
      await practice.stop();
      return true;
    } catch (error) {
      console.warn('[onboarding] the practice did not stop', error);
      toast(infoToast(practiceErrorText(error, TOGGLE_TEXTS.stopFailed)));
      return false;
    }
  }
  if (practice.external) {
    toast(infoToast(TOGGLE_TEXTS.otherRunning));
    return false;
  }
  try {
    await practice.start({ projectId });
    return true;
  } catch (error) {
    console.warn('[onboarding] the practice did not start', error);
    toast(infoToast(practiceErrorText(error, TOGGLE_TEXTS.startFailed)));
    return false;
  }
}

/** One toast at a time; it goes after 2800 ms, but not while `held`. */
export function useLessonToast(clock: LessonClock, held = false) {
  const [toast, setToast] = useState<LessonToast | null>(null);
  const [shownAt, setShownAt] = useState(0);
  const show = useCallback((next: LessonToast) => {
    setToast(next);
    setShownAt((n) => n + 1);
  }, []);
  const clear = useCallback(() => setToast(null), []);
  const clockRef = useRef(clock);
  clockRef.current = clock;
  useEffect(() => {
    if (toast === null || held) return;
    const id = clockRef.current.setTimeout(() => setToast(null), TOAST_LIFETIME_MS);
    return () => clockRef.current.clearTimeout(id);
  }, [toast, shownAt, held]);
  return { toast, show, clear };
}
