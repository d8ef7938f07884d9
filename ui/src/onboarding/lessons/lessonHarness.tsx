// A lesson mounted on a tracking context over a fake store, its answers kept as the journey keeps them.
import { useRef, useState, type ReactNode } from 'react';
import { vi } from 'vitest';
import { DebugProvider } from '../../services/debug/DebugProvider';
import { useTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { FakeTrackerStore } from '../../test/fakeTrackerStore';
import { ManualClock } from '../../test/manualClock';
import { mountTracking, project } from '../../test/trackingHarness';
import { defaultAnswers, type JourneyAnswers } from '../model/answers';
import { PracticeSession } from '../practice/practiceSession';

export interface LessonHostArgs {
  answers: JourneyAnswers;
  setAnswers: (patch: (answers: JourneyAnswers) => JourneyAnswers) => void;
  practice: PracticeSession;
  clock: ManualClock;
  checkpoint: () => void;
}

export async function mountLesson(render: (args: LessonHostArgs) => ReactNode, lesson: Partial<JourneyAnswers['lesson']> = {}) {
  const clock = new ManualClock();
  const store = new FakeTrackerStore();
  const moves: string[] = [];
  let answersNow: JourneyAnswers | null = null;
  let practiceNow: PracticeSession | null = null;
  function Host() {
    const tracking = useTimeTracking();
    const live = useRef(tracking);
    live.current = tracking;
    const [answers, setAnswers] = useState<JourneyAnswers>(() => {
      const base = defaultAnswers('Ada', 'USD');
      return { ...base, consent: true, projectId: 'p1', lesson: { ...base.lesson, ...lesson } };
    });
    answersNow = answers;
    const [practice] = useState(
      () =>
        new PracticeSession({
          tracking: () => live.current,
          activeEntry: () => store.getActiveTimeEntry(),
          assertOwner: () => undefined,
          savePractice: async () => undefined,
          hasConsent: () => true,
          onLit: () => moves.push('lit'),
          onSeconds: () => moves.push('seconds'),
        }),
    );
    practiceNow = practice;
    return <>{render({ answers, setAnswers: (patch) => setAnswers(patch), practice, clock, checkpoint: () => moves.push('checkpoint') })}</>;
  }
  const h = await mountTracking({
    clock,
    store,
    projects: [project('p1', 'active', 'Client site'), project('p2', 'active', 'Admin')],
    children: (
      <DebugProvider>
        <Host />
      </DebugProvider>
    ),
  });
  return { h, clock, store, moves, answers: () => answersNow!, practice: () => practiceNow! };
}

export function quietConsole() {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
}
