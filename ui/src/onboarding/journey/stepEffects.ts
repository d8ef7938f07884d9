// What continuing from a step writes, what finishing writes and in which order, and the summary the
// shell receives: plain records the adapter runs one by one.
import type { PlatformKind } from '../../platform/platformKind';
import { CONSENT_POLICY_VERSION, CONSENT_TEXT_HASH } from '../consent/consentTexts';
import { isCurrentConsentVersion, readNumberText, type JourneyAnswers } from '../model/answers';
import {
  dailyGoalHours,
  effectiveBilling,
  monthlyGoalHours,
  telemetryFlagsFor,
  weeklyGoalHours,
  workScheduleFrom,
  type BillingMethod,
} from '../model/derived';
import { firstMissingStep } from '../model/moves';
import { isPlaceholderName, looselyMatchesEmailName } from '../model/names';
import type { StepId } from '../model/steps';
import { JourneyUserError } from './errors';

export interface ProjectFields {
  name: string;
  color: string;
  billingMethod: BillingMethod;
  rate: number | null;
}

export type StepEffect =
  | { kind: 'consent'; version: string; hash: string }
  | { kind: 'profile'; updates: Record<string, unknown> }
  | { kind: 'daily-goal'; hours: number }
  | { kind: 'project'; fields: ProjectFields };

export const CONSENT_REQUIRED_MESSAGE = 'Accept the collection notice before continuing.';
export const FINISH_REQUIRED_MESSAGE = 'Finish the required setup steps first.';

export function projectFields(answers: JourneyAnswers): ProjectFields {
  const billingMethod = effectiveBilling(answers);
  return {
    name: answers.project.trim(),
    color: answers.color,
    billingMethod,
    rate: billingMethod === 'none' ? null : (readNumberText(answers.rate) ?? 0),
  };
}

function scheduleUpdates(answers: JourneyAnswers): Record<string, unknown> {
  return {
    work_schedule: workScheduleFrom(answers),
    daily_goal_hours: dailyGoalHours(answers),
    weekly_goal_hours: weeklyGoalHours(answers),
    monthly_goal_hours: monthlyGoalHours(answers),
  };
}

const consentGiven = (answers: JourneyAnswers) => answers.consent === true && isCurrentConsentVersion(answers.consentVersion);
const consentEffect = (): StepEffect => ({ kind: 'consent', version: CONSENT_POLICY_VERSION, hash: CONSENT_TEXT_HASH });

export function journeyStepEffects(step: StepId, answers: JourneyAnswers): StepEffect[] {
  switch (step) {
    case 'name': {
      const name = answers.firstName.trim();
      return name === '' ? [] : [{ kind: 'profile', updates: { display_name: name } }];
    }
    case 'privacy': {
      const flags = telemetryFlagsFor(answers.privacy);
      if (!consentGiven(answers) || flags === null) throw new JourneyUserError(CONSENT_REQUIRED_MESSAGE);
      return [
        consentEffect(),
        { kind: 'profile', updates: { app_tracking_allowed: true, screen_monitoring_allowed: true, ...flags } },
      ];
    }
    case 'schedule':
      return [
        { kind: 'profile', updates: scheduleUpdates(answers) },
        { kind: 'daily-goal', hours: dailyGoalHours(answers) },
      ];
    case 'project':
      return [{ kind: 'project', fields: projectFields(answers) }];
    default:
      return [];
  }
}

export interface FinishContext {
  platform: PlatformKind;
  displayName: string | null;
  email: string | null;
}

/** The name the finish writes as the display name, or null when the person chose none. */
export function chosenDisplayName(answers: JourneyAnswers, context: FinishContext): string | null {
  const name = answers.firstName.trim();
  if (name === '') return null;
  const current = (context.displayName ?? '').trim();
  return answers.askName || looselyMatchesEmailName(current, context.email) ? name : null;
}

export function completionUpdates(answers: JourneyAnswers, context: FinishContext): Record<string, unknown> {
  const chosen = chosenDisplayName(answers, context);
  return {
    ...(chosen === null ? {} : { display_name: chosen }),
    ...scheduleUpdates(answers),
    app_tracking_allowed: true,
    screen_monitoring_allowed: true,
    launch_on_startup: true,
    currency: answers.currency,
  };
}

export interface CompletionSummary {
  accountType: 'solo';
  displayName: string | null;
  answers: JourneyAnswers;
}

export function completionSummary(answers: JourneyAnswers, context: FinishContext): CompletionSummary {
  const current = (context.displayName ?? '').trim();
  const displayName =
    chosenDisplayName(answers, context) ?? (isPlaceholderName(current) ? null : current) ?? (answers.firstName.trim() || null);
  return { accountType: 'solo', displayName, answers };
}

export const FINISH_KINDS = [
  'stop-practice',
  'project',
  'consent',
  'profile',
  'save',
  'mark-profile',
  'mark-progress',
  'daily-goal',
  'complete',
] as const;
export type FinishKind = (typeof FINISH_KINDS)[number];

export interface FinishPlan {
  kinds: readonly FinishKind[];
  project: ProjectFields;
  consent: { version: string; hash: string };
  profile: Record<string, unknown>;
  dailyGoalHours: number;
}

/** Refuses while a required step is incomplete or the consent is not for this build's notice. */
export function journeyFinishPlan(answers: JourneyAnswers, context: FinishContext): FinishPlan {
  if (firstMissingStep(answers, context.platform) !== null || !consentGiven(answers)) {
    throw new JourneyUserError(FINISH_REQUIRED_MESSAGE);
  }
  return {
    kinds: FINISH_KINDS,
    project: projectFields(answers),
    consent: { version: CONSENT_POLICY_VERSION, hash: CONSENT_TEXT_HASH },
    profile: completionUpdates(answers, context),
    dailyGoalHours: dailyGoalHours(answers),
  };
}
