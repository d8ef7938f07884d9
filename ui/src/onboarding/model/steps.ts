// The journey's 18 steps in five phases, which of them a person sees, and how a step presents.
import type { PlatformKind } from '../../platform/platformKind';
import type { JourneyAnswers } from './answers';

export const journeyPhases = ['Get started', 'Permissions', 'Set up', 'Learn', 'Your time'] as const;
export type PhaseState = 'complete' | 'current' | 'upcoming';
export type StepLayout = 'flow' | 'center' | 'tutorial';
type Condition = 'needsName' | 'needsPlanning' | 'macOnly';

export interface JourneyStep {
  id: string;
  phase: number;
  title: string;
  emphasis: string;
  subtitle: string;
  layout: StepLayout;
  optional: boolean;
  condition?: Condition;
}

export const journeySteps = [
  { id: 'name', phase: 0, title: 'What should we', emphasis: 'call you?', subtitle: '', layout: 'flow', optional: false, condition: 'needsName' },
  { id: 'source', phase: 0, title: 'Welcome,', emphasis: '', subtitle: 'How did you find me?', layout: 'flow', optional: false },
  { id: 'help', phase: 0, title: 'How can I', emphasis: 'help?', subtitle: 'Pick everything that sounds like you.', layout: 'flow', optional: false },
  { id: 'work', phase: 0, title: 'Made for your', emphasis: 'work.', subtitle: 'What do you do, and how do you work?', layout: 'flow', optional: false },
  { id: 'tracker', phase: 0, title: 'What feels', emphasis: 'familiar?', subtitle: 'How do you track your time today?', layout: 'flow', optional: false },
  { id: 'planner', phase: 0, title: 'How do you', emphasis: 'plan?', subtitle: 'Planning arrives later. Your answer helps shape it.', layout: 'flow', optional: true, condition: 'needsPlanning' },
  { id: 'frustrations', phase: 0, title: 'Make a little', emphasis: 'space.', subtitle: 'What gets in the way of a good workday?', layout: 'flow', optional: true },
  { id: 'privacy', phase: 1, title: 'Your work. Your', emphasis: 'boundaries.', subtitle: 'Here’s what I see, and what stays yours.', layout: 'flow', optional: false },
  { id: 'schedule', phase: 2, title: 'A day that', emphasis: 'fits.', subtitle: 'When does your working day start and end?', layout: 'flow', optional: false },
  { id: 'workspace', phase: 2, title: 'Your', emphasis: 'workspace.', subtitle: 'Everything you track lives here. Name it for yourself, or for your company.', layout: 'flow', optional: false },
  { id: 'project', phase: 2, title: 'Your first', emphasis: 'project.', subtitle: 'Name it anything. You can add more projects any time.', layout: 'flow', optional: false },
  { id: 'mac', phase: 3, title: 'A little help from', emphasis: 'macOS.', subtitle: 'For window titles, macOS asks for Screen Recording permission.', layout: 'center', optional: true, condition: 'macOnly' },
  { id: 'timer', phase: 3, title: 'Light your', emphasis: 'candle.', subtitle: 'Your first session, on the real tracking panel.', layout: 'tutorial', optional: true },
  { id: 'switch', phase: 3, title: 'Go on. I’ll', emphasis: 'follow.', subtitle: 'Work anywhere for a few seconds. I’ll keep up.', layout: 'tutorial', optional: true },
  { id: 'widget', phase: 3, title: 'Meet your', emphasis: 'widget.', subtitle: 'It stays on your desktop, whatever you work in.', layout: 'tutorial', optional: true },
  { id: 'shortcut', phase: 3, title: 'One small', emphasis: 'shortcut.', subtitle: 'Start and stop from any app, without opening Zendaro.', layout: 'center', optional: true },
  { id: 'recap', phase: 4, title: 'Look at your', emphasis: 'day.', subtitle: 'The same timeline your dashboard shows.', layout: 'center', optional: false },
  { id: 'savings', phase: 4, title: 'More time for', emphasis: 'you.', subtitle: 'How much time slips away on a typical day?', layout: 'center', optional: false },
] as const satisfies readonly JourneyStep[];

export type StepId = (typeof journeySteps)[number]['id'];
export const LESSON_STEPS: readonly StepId[] = ['timer', 'switch', 'widget'];
const FOOTER_STEPS: readonly StepId[] = ['help', 'work', 'privacy', 'schedule', 'workspace', 'project'];
const STEP_IDS: ReadonlySet<string> = new Set(journeySteps.map((step) => step.id));

export function isStepId(value: unknown): value is StepId {
  return typeof value === 'string' && STEP_IDS.has(value);
}

export function stepIndex(step: StepId): number {
  return journeySteps.findIndex((entry) => entry.id === step);
}

export function stepOf(step: StepId): (typeof journeySteps)[number] {
  return journeySteps[stepIndex(step)];
}

function conditionHolds(condition: Condition | undefined, answers: JourneyAnswers, platform: PlatformKind): boolean {
  switch (condition) {
    case 'needsName':
      return answers.askName;
    case 'needsPlanning':
      return answers.intents.includes('planning');
    case 'macOnly':
      return platform === 'macos';
    default:
      return true;
  }
}

export function isStepShown(step: StepId, answers: JourneyAnswers, platform: PlatformKind = 'unknown'): boolean {
  const entry = stepOf(step) as JourneyStep;
  return conditionHolds(entry.condition, answers, platform);
}

export function visibleSteps(answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId[] {
  return journeySteps.filter((step) => isStepShown(step.id, answers, platform)).map((step) => step.id);
}

export function firstShownStep(answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId {
  // `source` and everything after `mac` always show, so there is always a first step.
  return visibleSteps(answers, platform)[0];
}

/** The first shown step after this one in table order, or null after the last. */
export function shownStepAfter(step: StepId, answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId | null {
  const index = stepIndex(step);
  return journeySteps.slice(index + 1).find((entry) => isStepShown(entry.id, answers, platform))?.id ?? null;
}

/** The last shown step before this one in table order, or null before the first. */
export function shownStepBefore(step: StepId, answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId | null {
  const index = stepIndex(step);
  const before = journeySteps.slice(0, index).filter((entry) => isStepShown(entry.id, answers, platform));
  return before.length > 0 ? before[before.length - 1].id : null;
}

export function nextLabel(step: StepId): string {
  if (step === 'privacy') return 'Agree and continue';
  if (LESSON_STEPS.includes(step)) return 'Next lesson';
  return 'Continue';
}

export interface JourneyStepView {
  id: StepId;
  layout: StepLayout;
  phase: number;
  title: string;
  emphasis: string;
  subtitle: string;
  nextLabel: string;
  footerNote: string | null;
  canSkip: boolean;
  hasBack: boolean;
}

export function journeyStepView(step: StepId, answers: JourneyAnswers, platform: PlatformKind = 'unknown'): JourneyStepView {
  const entry = stepOf(step) as JourneyStep;
  let { title, emphasis } = entry;
  if (step === 'source') {
    const name = answers.firstName.trim();
    [title, emphasis] = name === '' ? ['Welcome to', 'Zendaro.'] : ['Welcome,', `${name}.`];
  }
  return {
    id: step,
    layout: entry.layout,
    phase: Math.min(journeyPhases.length - 1, Math.max(0, entry.phase)),
    title,
    emphasis,
    subtitle: entry.subtitle,
    nextLabel: nextLabel(step),
    footerNote: FOOTER_STEPS.includes(step) ? 'Make it yours. Change it later.' : null,
    canSkip: entry.optional,
    hasBack: shownStepBefore(step, answers, platform) !== null,
  };
}

export function phaseProgress(current: number): PhaseState[] {
  return journeyPhases.map((_, phase) => (phase < current ? 'complete' : phase === current ? 'current' : 'upcoming'));
}
