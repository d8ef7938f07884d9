import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DAY_TYPE, READY_TYPE, type OnboardingDay } from './timelineBridge';
import { OnboardingTimelineFrame } from './OnboardingTimelineFrame';

const day: OnboardingDay = {
  today: '2026-12-18',
  records: [],
  rows: [],
  projects: [],
  profile: { work_schedule: null, time_format: '24h', daily_goal_hours: 8, currency: 'USD', display_name: 'Ada', email: null, first_day_of_week: 'monday' },
  iconsDir: null,
  assetPrefix: null,
};

let parent: { postMessage: ReturnType<typeof vi.fn> };
beforeEach(() => {
  parent = { postMessage: vi.fn() };
  vi.spyOn(window, 'parent', 'get').mockReturnValue(parent as unknown as Window);
});
afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.removeAttribute('data-theme');
});

function send(data: unknown, { origin = window.location.origin, source = parent as unknown }: { origin?: string; source?: unknown } = {}) {
  act(() => {
    window.dispatchEvent(new MessageEvent('message', { data, origin, source: source as MessageEventSource }));
  });
}

describe('OnboardingTimelineFrame', () => {
  it('says it is ready to its parent on its own origin and draws nothing before a day', () => {
    const { container } = render(<OnboardingTimelineFrame />);
    expect(parent.postMessage).toHaveBeenCalledWith({ type: READY_TYPE }, window.location.origin);
    expect(container.innerHTML).toBe('');
  });

  it('drops a day from another origin, another window or of another shape', () => {
    const { container } = render(<OnboardingTimelineFrame />);
    send({ type: DAY_TYPE, day, theme: 'dark' }, { origin: 'https://elsewhere.example' });
    send({ type: DAY_TYPE, day, theme: 'dark' }, { source: {} });
    send({ type: DAY_TYPE, day: { ...day, records: null }, theme: 'dark' });
    expect(container.innerHTML).toBe('');
    expect(document.documentElement.getAttribute('data-theme')).toBeNull();
  });

  it('draws the day it is sent and follows a new theme without reloading', () => {
    const { container } = render(<OnboardingTimelineFrame />);
    send({ type: DAY_TYPE, day, theme: 'light', minSessionMs: 1000 });
    expect(screen.getByText("Today's timeline")).toBeTruthy();
    const drawn = container.querySelector('.ob-timeline-frame');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(parent.postMessage).toHaveBeenCalledWith({ type: 'zendaro-onboarding-timeline:size', height: expect.any(Number) }, window.location.origin);
    send({ type: DAY_TYPE, day, theme: 'dark', minSessionMs: 1000 });
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(container.querySelector('.ob-timeline-frame')).toBe(drawn);
  });
});
