// What the root hands every step screen, and where the focus goes when a step's message shows.
import type { ReactNode } from 'react';
import type { PlatformKind } from '../../platform';
import type { JourneyAnswers } from '../model/answers';
import type { StepId } from '../model/steps';
import type { PracticeSession } from '../practice/practiceSession';
import type { OnboardingDay } from '../../onboardingTimeline/timelineBridge';

export interface StepScreenProps {
  step: StepId;
  answers: JourneyAnswers;
  platform: PlatformKind;
  update: (patch: Partial<JourneyAnswers> | ((answers: JourneyAnswers) => JourneyAnswers)) => void;
  jump: (step: StepId) => void;
  checkpoint: () => void;
  next: () => void;
  error: string | null;
  errorFix: StepId | null;
  /** The profile's clock preference ("12h" when unset). */
  timeFormat: '12h' | '24h';
  /** The window is narrow enough that the stage is hidden. */
  narrow: boolean;
  memory: JourneyMemory;
}

/**
 * What the root keeps for the steps later work fills: the `mac` step's last screen-capture
 * status, the apps the switch lesson saw, and the lessons' practice session.
 */
export interface JourneyMemory {
  captureStatus: string;
  switchVisits: unknown;
  practice: PracticeSession | null;
  /** Reads today for the recap (stops the practice first); absent on a screen mounted on its own. */
  loadRecapDay?: (() => Promise<OnboardingDay>) | null;
}

export interface StepScreenView {
  body: ReactNode;
  stage?: ReactNode;
  footerNote?: ReactNode;
}

export const FIELD_IDS = {
  firstName: 'journey-first-name',
  channel: 'journey-channel',
  consent: 'journey-consent',
  privacyChoice: (id: string) => `journey-privacy-${id}`,
  day: (id: string) => `journey-day-${id}`,
  startSlider: 'journey-hours-start',
  finishSlider: 'journey-hours-finish',
  workspaceName: 'journey-workspace-name',
  projectName: 'journey-project-name',
  client: 'journey-client',
  rate: 'journey-rate',
  colour: 'journey-any-colour',
} as const;

export const RATE_MESSAGES: readonly string[] = [
  'Add the project’s price, or choose another billing method.',
  'Add your hourly rate, or choose another billing method.',
];

/** The element a step's message moves the focus to; null for steps without one. */
export function errorTargetFor(step: StepId, answers: JourneyAnswers, error: string | null): string | null {
  switch (step) {
    case 'name':
      return FIELD_IDS.firstName;
    case 'privacy':
      return answers.privacy !== '' ? FIELD_IDS.consent : FIELD_IDS.privacyChoice('private');
    case 'schedule':
      return answers.days.length > 0 ? FIELD_IDS.finishSlider : FIELD_IDS.day('monday');
    case 'workspace':
      return FIELD_IDS.workspaceName;
    case 'project':
      return error !== null && RATE_MESSAGES.includes(error) ? FIELD_IDS.rate : FIELD_IDS.projectName;
    default:
      return null;
  }
}

/** A question step's screen: its body and the illustration beside it. */
export interface StepScreen {
  Body: (props: StepScreenProps) => ReactNode;
  Stage?: (props: StepScreenProps) => ReactNode;
}
