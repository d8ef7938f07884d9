import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from './model/answers';
import type { StepId } from './model/steps';
import type { JourneyState } from './journey';
import { JourneyFrame, type JourneyControls } from './OnboardingFlow';
import { journeyStageShown } from '../services/window/journeyStage';

afterEach(() => vi.restoreAllMocks());

const answered = (patch: Partial<JourneyAnswers> = {}): JourneyAnswers => ({
  ...defaultAnswers('Ada', 'USD'),
  askName: false,
  source: 'friend',
  intents: ['time'],
  role: 'Design',
  style: 'Employee',
  tracker: 'nothing',
  ...patch,
});

/** A journey frame over a fake controller whose `update` changes the shown answers. */
function renderJourney(step: StepId, answers: JourneyAnswers, { error = null, busy = false, email = 'ada@example.com', phase = 'ready' }: {
  error?: string | null; busy?: boolean; email?: string; phase?: JourneyState['phase'];
} = {}) {
  const onSignOut = vi.fn(() => new Promise<void>(() => undefined));
  let shown = answers;
  const journey = {
    load: vi.fn(async () => undefined),
    update: vi.fn(),
    next: vi.fn(async () => undefined),
    skip: vi.fn(async () => undefined),
    back: vi.fn(async () => undefined),
    jump: vi.fn(async () => undefined),
    checkpoint: vi.fn(async () => undefined),
  } satisfies JourneyControls;
  function Host() {
    const [current, setCurrent] = useState(answers);
    journey.update.mockImplementation((patch) => {
      setCurrent((before) => {
        shown = typeof patch === 'function' ? patch(before) : { ...before, ...patch };
        return shown;
      });
    });
    const state: JourneyState = { phase, snapshot: { version: 4, step, answers: current }, error, errorFix: null, busy };
    return <JourneyFrame state={state} journey={journey} platform="linux" email={email} onSignOut={onSignOut} timeFormat="12h" />;
  }
  const view = render(<Host />);
  return { journey, onSignOut, answers: () => shown, unmount: view.unmount };
}

const button = (name: string) => screen.getByRole('button', { name });

describe('the journey frame', () => {
  it('Continue, Enter in a field, Back and Skip call the controller', () => {
    const { journey } = renderJourney('frustrations', answered());
    fireEvent.click(button('Continue'));
    fireEvent.click(button('Back'));
    fireEvent.click(button('Skip for now'));
    expect(journey.next).toHaveBeenCalledTimes(1);
    expect(journey.back).toHaveBeenCalledTimes(1);
    expect(journey.skip).toHaveBeenCalledTimes(1);
    // Enter on a chip is the chip's own; nothing moves.
    fireEvent.keyDown(button('Losing focus'), { key: 'Enter' });
    expect(journey.next).toHaveBeenCalledTimes(1);
  });

  it('the first step: typed name, Enter continues, no Back or Skip, and the signed-in note', () => {
    const { journey, answers } = renderJourney('name', answered({ askName: true, firstName: '' }));
    const field = screen.getByLabelText('First name');
    fireEvent.change(field, { target: { value: '<b>Ada</b>' } });
    expect(answers().firstName).toBe('<b>Ada</b>');
    expect(screen.getByLabelText('First name')).toHaveProperty('value', '<b>Ada</b>');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(journey.next).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
    expect(journey.next).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Skip for now' })).toBeNull();
    expect(screen.getByText('ada@example.com').closest('.ob-signed-in')?.textContent).toBe('Signed in as ada@example.com · Use another account');
  });

  it('shows the signed-in note only on the first shown step, and only with an e-mail', () => {
    renderJourney('source', answered(), { email: '' });
    expect(screen.queryByText(/Signed in as/)).toBeNull();
  });

  it('a second "Use another account" while one runs does nothing', () => {
    const { onSignOut } = renderJourney('source', answered());
    fireEvent.click(button('Use another account'));
    fireEvent.click(button('Use another account'));
    expect(onSignOut).toHaveBeenCalledTimes(1);
  });

  // The main window makes room while a step with a stage shows, and gives it back after.
  it.each([
    ['a step with a stage', 'ready', true],
    ['the load', 'loading', false],
    ['the load failure', 'failed', false],
  ] as const)('tells the main window whether a stage shows: %s', (_name, phase, shown) => {
    const { unmount } = renderJourney('source', answered(), { phase });
    expect(journeyStageShown()).toBe(shown);
    unmount();
    expect(journeyStageShown()).toBe(false);
  });

  it('the failed screen offers "Try again" and "Use another account"', () => {
    const { journey, onSignOut } = renderJourney('source', answered(), { phase: 'failed' });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Your setup didn’t open.');
    fireEvent.click(button('Try again'));
    expect(journey.load).toHaveBeenCalledTimes(1);
    fireEvent.click(button('Use another account'));
    expect(onSignOut).toHaveBeenCalledTimes(1);
  });

  it('while busy the three buttons are disabled', () => {
    renderJourney('frustrations', answered(), { busy: true });
    for (const name of ['Continue', 'Back', 'Skip for now']) expect(button(name)).toHaveProperty('disabled', true);
  });

  it('a step’s message shows as an alert and takes the focus to its target', () => {
    renderJourney('privacy', answered({ privacy: 'private' }), { error: 'Choose your privacy preference and accept the collection notice.' });
    expect(screen.getByRole('alert').textContent).toContain('Choose your privacy preference');
    expect(document.activeElement?.id).toBe('journey-consent');
  });

  it('Google hides the channel field, YouTube shows it', () => {
    renderJourney('source', answered({ source: '' }));
    fireEvent.click(button('Google'));
    expect(screen.queryByLabelText('Which channel?')).toBeNull();
    fireEvent.click(button('YouTube'));
    expect(screen.getByLabelText('Which channel?')).toHaveProperty('maxLength', 120);
  });

  it('"Nothing yet" clears the reason and hides the reason row', () => {
    const { answers } = renderJourney('tracker', answered({ tracker: '' }));
    fireEvent.click(button('Clockify'));
    fireEvent.click(button('Too manual'));
    expect(answers()).toMatchObject({ tracker: 'clockify', reason: 'Too manual' });
    fireEvent.click(screen.getByRole('button', { name: /Nothing yet/ }));
    expect(answers()).toMatchObject({ tracker: 'nothing', reason: '' });
    expect(screen.queryByRole('group', { name: 'What made you look elsewhere?' })).toBeNull();
  });

  it('working days toggle in week order', () => {
    const { answers } = renderJourney('schedule', answered({ days: ['friday'] }));
    fireEvent.click(button('Monday'));
    fireEvent.click(button('Sunday'));
    fireEvent.click(button('Friday'));
    expect(answers().days).toEqual(['monday', 'sunday']);
  });
});

describe('the working-hours track', () => {
  it('a press halfway between the knobs takes the finish there, focuses its slider and follows the pointer', () => {
    const { answers } = renderJourney('schedule', answered({ days: ['monday'], start: '09:00', end: '17:00' }));
    const track = document.querySelector('.ob-hours__track') as HTMLElement;
    track.getBoundingClientRect = () => ({ left: 0, top: 0, width: 500, height: 30, right: 500, bottom: 30, x: 0, y: 0, toJSON: () => ({}) });
    // 780 minutes, halfway between 9:00 and 17:00, on a 500 px track inset by 11 px.
    const x = (minutes: number) => 11 + (478 * minutes) / 1425;
    fireEvent.pointerDown(track, { button: 0, clientX: x(780), pointerId: 1 });
    expect(answers()).toMatchObject({ start: '09:00', end: '13:00' });
    expect(document.activeElement?.id).toBe('journey-hours-finish');
    fireEvent.pointerMove(track, { clientX: x(300), pointerId: 1 });
    expect(answers().end).toBe('09:15');
    fireEvent.pointerUp(track, { pointerId: 1 });
    fireEvent.pointerMove(track, { clientX: x(1200), pointerId: 1 });
    expect(answers().end).toBe('09:15');
    expect(screen.getByText('15m window')).toBeTruthy();
    expect(screen.getByLabelText('Finish around').getAttribute('aria-valuetext')).toBe('9:15 AM');
    expect(screen.getByLabelText('Start around').getAttribute('aria-valuemax')).toBe('540');
  });
});

describe('the project step’s billing', () => {
  const radio = (name: string) => screen.getByRole('radio', { name: new RegExp(`^${name}`) });

  it('choosing by pointer moves the focus to the rate field; the arrow keys do not', async () => {
    const { answers } = renderJourney('project', answered({ billing: 'none', project: 'Site' }));
    fireEvent.click(radio('Fixed price'));
    expect(answers().billing).toBe('fixed');
    expect(document.activeElement?.id).toBe('journey-rate');
    expect(screen.getByLabelText('Project price, USD')).toBeTruthy();

    fireEvent.keyDown(radio('Fixed price'), { key: 'ArrowUp' });
    expect(answers().billing).toBe('hourly');
    await act(async () => undefined);
    expect(document.activeElement?.id).not.toBe('journey-rate');
    expect(screen.getByLabelText('Hourly rate, USD')).toBeTruthy();

    // Back to non-billable clears the rate.
    fireEvent.change(screen.getByLabelText('Hourly rate, USD'), { target: { value: '40' } });
    fireEvent.click(radio('Non-billable'));
    expect(answers()).toMatchObject({ billing: 'none', rate: '' });
  });

  it('a rate message marks the rate field and focuses it; any other marks the name', () => {
    renderJourney('project', answered({ billing: 'fixed', project: 'Site' }), { error: 'Add the project’s price, or choose another billing method.' });
    expect(document.activeElement?.id).toBe('journey-rate');
    expect(screen.getByLabelText('Project price, USD').getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByLabelText('Project name').getAttribute('aria-invalid')).toBeNull();
  });

  it('the colour picker starts from the current colour in lower case, or the fallback', () => {
    renderJourney('project', answered({ color: '#ABCDEF' }));
    expect(screen.getByLabelText('Choose any colour')).toHaveProperty('value', '#abcdef');
  });
});
