// The moves between steps (continue, skip, back, jump, resume) with the answers each fills in.
// Every move returns a new answers record and leaves its input as it was.
import type { PlatformKind } from '../../platform/platformKind';
import { WORTH_CEILING, type JourneyAnswers } from './answers';
import { defaultWorthFor, worthPresetsFor } from './choices';
import { defaultBilling, defaultWorkspaceName, effectiveBilling, parseRate, practiceDone } from './derived';
import {
  firstShownStep,
  isStepShown,
  shownStepAfter,
  shownStepBefore,
  stepIndex,
  stepOf,
  visibleSteps,
  type StepId,
} from './steps';
import { validateStep } from './validation';

export type ContinueResult =
  | { ok: false; error: string; fix: StepId | null }
  | { ok: true; next: StepId | null; answers: JourneyAnswers };

/** The fill-ins of arriving at a step. */
export function enterStep(step: StepId, answers: JourneyAnswers): JourneyAnswers {
  if (step === 'workspace' && answers.workspaceName.trim() === '') {
    return { ...answers, workspaceName: defaultWorkspaceName(answers) };
  }
  if (step === 'savings' && !answers.worthSet) {
    const rate = parseRate(answers);
    if (effectiveBilling(answers) === 'hourly' && rate !== null && rate > 0 && rate <= WORTH_CEILING) {
      return { ...answers, worth: rate, worthSet: true };
    }
    if (!worthPresetsFor(answers.currency).includes(answers.worth)) {
      return { ...answers, worth: defaultWorthFor(answers.currency) };
    }
  }
  return answers;
}

/** The fill-ins of leaving a step forward. */
export function leaveStep(step: StepId, answers: JourneyAnswers): JourneyAnswers {
  if (step === 'workspace' && answers.workspaceType === '') return { ...answers, workspaceType: 'personal' };
  if (step === 'project' && answers.billing === '') {
    const billing = defaultBilling(answers);
    return billing === 'none' ? { ...answers, billing, rate: '' } : { ...answers, billing };
  }
  return answers;
}

export function continueStep(
  step: StepId,
  answers: JourneyAnswers,
  platform: PlatformKind = 'unknown',
  skip = false,
): ContinueResult {
  if (!(skip && stepOf(step).optional)) {
    const error = validateStep(step, answers);
    if (error !== null) return { ok: false, error, fix: step === 'recap' && !practiceDone(answers) ? 'timer' : null };
  }
  const left = leaveStep(step, answers);
  const next = shownStepAfter(step, left, platform);
  return { ok: true, next, answers: next === null ? left : enterStep(next, left) };
}

export function backStep(
  step: StepId,
  answers: JourneyAnswers,
  platform: PlatformKind = 'unknown',
): { back: StepId | null; answers: JourneyAnswers } {
  const back = shownStepBefore(step, answers, platform);
  return { back, answers: back === null ? answers : enterStep(back, answers) };
}

export function jumpStep(
  current: StepId,
  target: StepId,
  answers: JourneyAnswers,
  platform: PlatformKind = 'unknown',
): { step: StepId; answers: JourneyAnswers } {
  if (!isStepShown(target, answers, platform)) return { step: current, answers };
  return { step: target, answers: enterStep(target, answers) };
}

/** The first shown required step whose answers are incomplete, or null. */
export function firstMissingStep(answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId | null {
  return (
    visibleSteps(answers, platform).find((step) => !stepOf(step).optional && validateStep(step, answers) !== null) ??
    null
  );
}

/** Where a loaded journey opens: its saved step (or the next shown one), unless an earlier step is missing. */
export function resumeStep(saved: StepId, answers: JourneyAnswers, platform: PlatformKind = 'unknown'): StepId {
  let step: StepId = saved;
  if (!isStepShown(saved, answers, platform)) {
    const shown = visibleSteps(answers, platform);
    step = shownStepAfter(saved, answers, platform) ?? shown[shown.length - 1] ?? firstShownStep(answers, platform);
  }
  const missing = firstMissingStep(answers, platform);
  return missing !== null && stepIndex(missing) < stepIndex(step) ? missing : step;
}

