// One practice session per journey screen, on this window's tracking context and store, seeded from
// the adapter's loaded practice once the journey is ready.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { getActiveTimeEntry } from '../../services/localDb';
import { useOptionalTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { isCurrentConsentVersion, type JourneyAnswers } from '../model/answers';
import type { JourneyAdapter } from '../journey/adapter';
import type { JourneyState } from '../journey/controller';
import { PracticeSession, type PracticeDeps } from './practiceSession';

export interface PracticeJourney {
  update: (patch: (answers: JourneyAnswers) => JourneyAnswers) => void;
  checkpoint: () => Promise<void> | void;
}

/** The answers hold the consent to the notice this build ships. */
export function hasCurrentJourneyConsent(answers: Pick<JourneyAnswers, 'consent' | 'consentVersion'>): boolean {
  return answers.consent === true && isCurrentConsentVersion(answers.consentVersion);
}

/** The journey takes the seconds when they are more than it has, and `lesson.lit` when asked. */
export function practiceAnswers(answers: JourneyAnswers, seconds: number, lit: boolean): JourneyAnswers {
  return {
    ...answers,
    practiceSeconds: Math.max(answers.practiceSeconds, seconds),
    lesson: { ...answers.lesson, lit: answers.lesson.lit || lit },
  };
}

export function usePracticeSession(options: {
  state: JourneyState;
  journey: PracticeJourney;
  adapter: Pick<JourneyAdapter, 'practice' | 'savePractice'>;
  assertOwner: () => void;
  stopPractice: { current: () => Promise<void> | void };
  activeEntry?: PracticeDeps['activeEntry'];
}): PracticeSession {
  const tracking = useOptionalTimeTracking();
  const live = useRef({ tracking, options });
  live.current = { tracking, options };
  const [session] = useState(
    () =>
      new PracticeSession({
        tracking: () => live.current.tracking,
        activeEntry: live.current.options.activeEntry ?? (() => getActiveTimeEntry()),
        assertOwner: () => live.current.options.assertOwner(),
        savePractice: (entryId, seconds) => live.current.options.adapter.savePractice(entryId, seconds),
        hasConsent: () => {
          const answers = live.current.options.state.snapshot?.answers;
          return answers !== undefined && hasCurrentJourneyConsent(answers);
        },
        onLit: (seconds) => {
          live.current.options.journey.update((answers) => practiceAnswers(answers, seconds, true));
          void live.current.options.journey.checkpoint();
        },
        onSeconds: (seconds) => {
          live.current.options.journey.update((answers) => practiceAnswers(answers, seconds, seconds > 0));
          void live.current.options.journey.checkpoint();
        },
      }),
  );
  // Seeded in the render that first sees the journey ready, before any lesson under it reads the
  // practice: a lesson that mounted first would take a running practice for one just lit.
  if (options.state.phase === 'ready') session.seed(options.adapter.practice());
  useEffect(() => {
    // Finishing the journey stops a practice it still owns.
    options.stopPractice.current = async () => {
      if (session.ownedEntry !== null) await session.stop();
    };
  }, [options.stopPractice, session]);
  return session;
}

const subscribeToNothing = () => () => undefined;
const noVersion = () => 0;

/** Re-renders with every change of the practice's own state. */
export function usePracticeView(session: PracticeSession | null): PracticeSession | null {
  useSyncExternalStore(session?.subscribe ?? subscribeToNothing, session?.getVersion ?? noVersion);
  return session;
}
