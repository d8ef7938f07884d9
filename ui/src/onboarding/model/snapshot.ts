// The saved journey: how any stored value becomes a usable snapshot and where it reopens.
import type { PlatformKind } from '../../platform/platformKind';
import { defaultAnswers, isCurrentConsentVersion, normalizeAnswers, type JourneyAnswers } from './answers';
import { convertV3Answers, mapV3Step } from './legacySnapshot';
import { resumeStep } from './moves';
import { matchesEmailName } from './names';
import { firstShownStep, isStepId, type StepId } from './steps';
import { asRecord, isRecord } from './text';

export const JOURNEY_SNAPSHOT_VERSION = 4;
export const JOURNEY_SNAPSHOT_KEY = 'onboarding-v3';
export const PRACTICE_RECORD_KEY = 'onboarding-v3:practice';

export interface JourneySnapshot {
  version: 4;
  step: StepId;
  answers: JourneyAnswers;
}

export interface SnapshotContext {
  firstName?: string;
  currency?: string;
  platform?: PlatformKind;
  email?: string | null;
}

/** A JSON text parsed (null when it does not parse); any other value as it is. */
export function parseSavedValue(saved: unknown): unknown {
  if (typeof saved !== 'string') return saved;
  try {
    return JSON.parse(saved) as unknown;
  } catch {
    return null;
  }
}

/** A saved value the journey can read: an object of version 4 or 3 with an answers object. */
export function isReadableSnapshot(saved: unknown): boolean {
  const value = parseSavedValue(saved);
  return isRecord(value) && (value.version === 4 || value.version === 3) && isRecord(value.answers);
}

export function freshSnapshot({ firstName = '', currency = 'USD', platform = 'unknown' }: SnapshotContext = {}): JourneySnapshot {
  const answers = defaultAnswers(firstName, currency);
  return { version: 4, step: firstShownStep(answers, platform), answers };
}

/**
 * A saved notice version other than this build's reopens the journey at the privacy step, whatever
 * step it was saved at; an earlier step still missing its answers comes first (`resumeStep`).
 */
function consentRedo(step: StepId, savedVersion: unknown): StepId {
  return typeof savedVersion === 'string' && !isCurrentConsentVersion(savedVersion) ? 'privacy' : step;
}

export function readJourneySnapshot(saved: unknown, context: SnapshotContext = {}): JourneySnapshot {
  const { firstName = '', currency = 'USD', platform = 'unknown', email = null } = context;
  const value = parseSavedValue(saved);
  if (!isRecord(value) || !isRecord(value.answers)) return freshSnapshot(context);
  let answers: JourneyAnswers;
  let step: StepId | null;
  if (value.version === 4) {
    answers = normalizeAnswers(value.answers, firstName, currency);
    step = isStepId(value.step) ? value.step : null;
  } else if (value.version === 3) {
    const legacyName = asRecord(value.answers).name;
    const converted = convertV3Answers(value.answers);
    if (matchesEmailName(legacyName, email)) converted.firstName = '';
    answers = normalizeAnswers(converted, firstName, currency);
    step = mapV3Step(value.step);
  } else {
    return freshSnapshot(context);
  }
  const opened = consentRedo(step ?? firstShownStep(answers, platform), value.answers.consentVersion);
  return { version: 4, step: resumeStep(opened, answers, platform), answers };
}
