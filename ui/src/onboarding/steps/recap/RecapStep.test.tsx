import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from '../../model/answers';
import { DAY_TYPE, READY_TYPE, SIZE_TYPE, type OnboardingDay } from '../../../onboardingTimeline/timelineBridge';
import { RecapStep, READ_FAILED_LOG } from './RecapStep';

const day: OnboardingDay = {
  today: '2026-12-18',
  records: [],
  rows: [],
  projects: [],
  profile: { work_schedule: null, time_format: '', daily_goal_hours: 8, currency: 'USD', display_name: '', email: null, first_day_of_week: 'monday' },
  iconsDir: null,
  assetPrefix: null,
};
const practised = (): JourneyAnswers => ({ ...defaultAnswers('Ada', 'USD'), practiceSeconds: 15 });

afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.removeAttribute('data-theme');
});

function frameMessage(frame: HTMLIFrameElement, data: unknown, origin = window.location.origin) {
  act(() => {
    window.dispatchEvent(new MessageEvent('message', { data, origin, source: frame.contentWindow }));
  });
}

describe('RecapStep', () => {
  it('offers the practice when none was done, and reads nothing', () => {
    const jump = vi.fn();
    const loadDay = vi.fn(async () => day);
    render(<RecapStep answers={defaultAnswers('Ada', 'USD')} jump={jump} loadDay={loadDay} />);
    expect(screen.getByText('Nothing recorded yet.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Do the 15-second practice' }));
    expect(jump).toHaveBeenCalledWith('timer');
    expect(loadDay).not.toHaveBeenCalled();
  });

  it('shows the failure and reads again on "Try again"', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const loadDay = vi.fn().mockRejectedValueOnce(new Error('owner changed')).mockResolvedValueOnce(day);
    render(<RecapStep answers={practised()} jump={vi.fn()} loadDay={loadDay} />);
    expect(screen.getByRole('status').textContent).toBe('Reading today’s timeline…');
    await screen.findByRole('alert');
    expect(error).toHaveBeenCalledWith(READ_FAILED_LOG, expect.any(Error));
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByText('Today’s timeline has no records yet. It fills in as you work.');
    expect(loadDay).toHaveBeenCalledTimes(2);
  });

  it('posts the day once the frame is ready, and again when the theme changes', async () => {
    render(<RecapStep answers={practised()} jump={vi.fn()} loadDay={async () => day} />);
    const frame = (await screen.findByTitle('Today’s timeline, as the dashboard shows it')) as HTMLIFrameElement;
    expect(frame.getAttribute('src')).toBe('/src/onboarding-timeline.html');
    const post = vi.spyOn(frame.contentWindow!, 'postMessage');
    // Another origin's ready message is not the frame's.
    frameMessage(frame, { type: READY_TYPE }, 'https://elsewhere.example');
    expect(post).not.toHaveBeenCalled();
    frameMessage(frame, { type: READY_TYPE });
    // The day may still be loading when the frame is ready; it is posted once it is in.
    await waitFor(() => expect(post).toHaveBeenCalledWith({ type: DAY_TYPE, day, theme: 'light', minSessionMs: 1000 }, window.location.origin));
    act(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await waitFor(() => expect(post).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'dark' }), window.location.origin));
    expect(post).toHaveBeenCalledTimes(2);
  });

  it('sizes the frame from its reported height, capped, and ignores a bad one', async () => {
    render(<RecapStep answers={practised()} jump={vi.fn()} loadDay={async () => day} />);
    const frame = (await screen.findByTitle('Today’s timeline, as the dashboard shows it')) as HTMLIFrameElement;
    const extra = window.innerHeight < 760 ? 120 : 160;
    expect(frame.style.height).toBe(`${200 + extra}px`);
    expect(frame.style.opacity).toBe('0');
    // The step listens once its effects have run, which a loaded machine may leave for later.
    await waitFor(() => {
      frameMessage(frame, { type: SIZE_TYPE, height: 300 });
      expect(frame.style.height).toBe(`${300 + extra}px`);
    });
    expect(frame.style.opacity).toBe('1');
    frameMessage(frame, { type: SIZE_TYPE, height: -4 });
    expect(frame.style.height).toBe(`${300 + extra}px`);
    frameMessage(frame, { type: SIZE_TYPE, height: 2500 });
    expect(frame.style.height).toBe(`${2000 + extra}px`);
  });
});
