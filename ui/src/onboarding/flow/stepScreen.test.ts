import { describe, expect, it } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from '../model/answers';
import { validateStep } from '../model/validation';
import type { StepId } from '../model/steps';
import { errorTargetFor, FIELD_IDS } from './stepScreen';

const answers = (patch: Partial<JourneyAnswers> = {}): JourneyAnswers => ({ ...defaultAnswers('', 'USD'), ...patch });

describe('where a step’s message moves the focus', () => {
  it.each([
    ['name', {}, FIELD_IDS.firstName],
    ['privacy', { privacy: '' }, 'journey-privacy-private'],
    ['privacy', { privacy: 'improve', consent: false }, FIELD_IDS.consent],
    ['schedule', { days: [] }, 'journey-day-monday'],
    ['schedule', { days: ['monday'], start: '17:00', end: '09:00' }, FIELD_IDS.finishSlider],
    ['workspace', { workspaceName: ' ' }, FIELD_IDS.workspaceName],
    ['project', { project: '' }, FIELD_IDS.projectName],
    ['project', { project: 'Site', billing: 'fixed', rate: '' }, FIELD_IDS.rate],
    ['project', { project: 'Site', billing: 'hourly', rate: 'abc' }, FIELD_IDS.rate],
    ['source', { source: '' }, null],
  ] as const)('%s with %o → %s', (step, patch, target) => {
    const shown = answers(patch as Partial<JourneyAnswers>);
    const error = validateStep(step as StepId, shown);
    expect(error).not.toBeNull();
    expect(errorTargetFor(step as StepId, shown, error)).toBe(target);
  });
});
