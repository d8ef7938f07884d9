// Everything the Your rhythm page shows, gathered for today: the all-time tracked days, the last
// 28 days of sessions and notes, the onboarding guess, and what the rhythm engine makes of them.
import { useMemo } from 'react';
import { addDaysToKey } from '../../services/dateKeys';
import {
  WINDOW_DAYS,
  choosePersona,
  rhythmFacts,
  unlockSchedule,
  weekGlance,
  type PersonaChoice,
  type RhythmFacts,
  type UnlockEntry,
  type WeekGlance,
} from '../../services/rhythm';
import { useOnboardingGuess, type OnboardingGuess } from '../analytics/useOnboardingGuess';
import { useSteadyRecords } from '../analytics/useSteadyRecords';
import { useTrackedDays } from '../analytics/useTrackedDays';
import { useNotes, useProjects } from '../data/dataHooks';
import { projectById } from '../data/projectModel';

export interface RhythmData {
  trackedAll: number;
  facts: RhythmFacts;
  persona: PersonaChoice;
  week: WeekGlance;
  schedule: UnlockEntry[];
  guess: OnboardingGuess | null;
  ready: boolean;
}

const nameOf = (id: string) => projectById(id).name;

export function useRhythmData(today: string): RhythmData {
  const { dates } = useTrackedDays();
  const range = useMemo(() => ({ start: addDaysToKey(today, -(WINDOW_DAYS - 1)), end: today }), [today]);
  const steady = useSteadyRecords(range);
  const { notes } = useNotes(range);
  const guess = useOnboardingGuess();
  // Loads the project model, so the facts name projects as the rest of the dashboard does.
  const { projects } = useProjects();
  const trackedAll = dates?.length ?? 0;
  const facts = useMemo(
    () => rhythmFacts({ records: steady.records, today, trackedDays: dates, notes, projectName: nameOf }),
    // The project list is a dependency: a rename changes the names the facts carry.
    [steady.records, today, dates, notes, projects], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const persona = useMemo(() => choosePersona(facts), [facts]);
  const week = useMemo(() => weekGlance(steady.records, today), [steady.records, today]);
  const schedule = useMemo(() => unlockSchedule(trackedAll, guess !== null), [trackedAll, guess]);
  return { trackedAll, facts, persona, week, schedule, guess, ready: steady.ready && dates !== null };
}
