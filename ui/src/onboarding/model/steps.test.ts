import { describe, expect, it } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from './answers';
import { journeySteps, journeyStepView, phaseProgress, visibleSteps, type StepId } from './steps';

const named = defaultAnswers('Ada', 'USD');
const unnamed = defaultAnswers('', 'USD');
const after = (steps: StepId[], step: StepId) => steps[steps.indexOf(step) + 1];

describe('visible steps', () => {
  it('has 18 steps in five phases', () => {
    expect(journeySteps).toHaveLength(18);
    expect(new Set(journeySteps.map((step) => step.phase))).toEqual(new Set([0, 1, 2, 3, 4]));
  });

  it.each<[string, JourneyAnswers, 'linux' | 'macos' | 'windows' | 'unknown', StepId, StepId]>([
    ['Linux has no mac step', named, 'linux', 'project', 'timer'],
    ['Windows has no mac step', named, 'windows', 'project', 'timer'],
    ['the declared macos shows it', named, 'macos', 'project', 'mac'],
    ['no planning: tracker → frustrations', named, 'linux', 'tracker', 'frustrations'],
    ['planning inserts planner', { ...named, intents: ['time', 'planning'] }, 'linux', 'tracker', 'planner'],
  ])('%s', (_name, answers, platform, from, expected) => {
    expect(after(visibleSteps(answers, platform), from)).toBe(expected);
  });

  it('the name step shows only while the name is asked for', () => {
    expect(visibleSteps(unnamed, 'linux')[0]).toBe('name');
    expect(visibleSteps(named, 'linux')[0]).toBe('source');
    expect(visibleSteps(named, 'linux')).toHaveLength(15);
    expect(visibleSteps({ ...unnamed, intents: ['planning'] }, 'macos')).toHaveLength(18);
  });
});

describe('step presentation', () => {
  it.each<[StepId, string, string | null, boolean]>([
    ['privacy', 'Agree and continue', 'Make it yours. Change it later.', false],
    ['timer', 'Next lesson', null, true],
    ['switch', 'Next lesson', null, true],
    ['widget', 'Next lesson', null, true],
    ['project', 'Continue', 'Make it yours. Change it later.', false],
    ['frustrations', 'Continue', null, true],
    ['savings', 'Continue', null, false],
  ])('%s: %s', (step, label, footer, canSkip) => {
    const view = journeyStepView(step, named, 'linux');
    expect(view.nextLabel).toBe(label);
    expect(view.footerNote).toBe(footer);
    expect(view.canSkip).toBe(canSkip);
  });

  it('greets by the first name, or welcomes to Zendaro without one', () => {
    expect(journeyStepView('source', { ...named, firstName: ' Ada ' }, 'linux')).toMatchObject({ title: 'Welcome,', emphasis: 'Ada.' });
    expect(journeyStepView('source', unnamed, 'linux')).toMatchObject({ title: 'Welcome to', emphasis: 'Zendaro.' });
  });

  it('has back except on the first shown step', () => {
    expect(journeyStepView('source', named, 'linux').hasBack).toBe(false);
    expect(journeyStepView('source', unnamed, 'linux').hasBack).toBe(true);
    expect(journeyStepView('name', unnamed, 'linux').hasBack).toBe(false);
  });

  it('phase progress marks phases before, at and after the current one', () => {
    expect(phaseProgress(2)).toEqual(['complete', 'complete', 'current', 'upcoming', 'upcoming']);
    expect(phaseProgress(0)[0]).toBe('current');
  });
});
