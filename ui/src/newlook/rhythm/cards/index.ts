// The open cards of the portrait tab, by their schedule id.
import type { ComponentType } from 'react';
import { AppsCard } from './AppsCard';
import { BreaksCard } from './BreaksCard';
import { ContextCard } from './ContextCard';
import { GuessCard } from './GuessCard';
import { HoursCard } from './HoursCard';
import { NotesCard } from './NotesCard';
import { PeakCard } from './PeakCard';
import { ProjectsCard } from './ProjectsCard';
import { RitualCard } from './RitualCard';
import { StretchCard } from './StretchCard';
import { WeekCard } from './WeekCard';
import { WeekdayCard } from './WeekdayCard';
import type { CardProps } from './cardKit';

export type { CardProps } from './cardKit';
export { HourBars, barHeight } from './HourBars';
export { formatPlanDays } from './formatPlanDays';

export const CARD_VIEWS: Record<string, ComponentType<CardProps>> = {
  apps: AppsCard,
  week: WeekCard,
  hours: HoursCard,
  stretch: StretchCard,
  breaks: BreaksCard,
  ritual: RitualCard,
  context: ContextCard,
  peak: PeakCard,
  projects: ProjectsCard,
  weekday: WeekdayCard,
  notes: NotesCard,
  guess: GuessCard,
};
