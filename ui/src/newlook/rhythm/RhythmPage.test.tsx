import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { choosePersona, rhythmFacts, unlockSchedule, weekGlance } from '../../services/rhythm';
import { ago, days, rec } from '../../services/rhythm/rhythmFixtures';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import type { RhythmData } from './useRhythmData';

const state: { data: RhythmData | null; format: string } = { data: null, format: '12h' };
vi.mock('./useRhythmData', () => ({ useRhythmData: () => state.data }));
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { time_format: state.format }, loading: false }) }));

const { RhythmPage } = await import('./RhythmPage');
const TODAY = '2026-01-30';

function dataOf(records: SessionRecord[], trackedAll: number, { ready = true, guess = false } = {}): RhythmData {
  const facts = rhythmFacts({ records, today: TODAY, projectName: (id) => `Project ${id}` });
  return {
    trackedAll,
    facts,
    persona: choosePersona(facts),
    week: weekGlance(records, TODAY),
    schedule: unlockSchedule(trackedAll, guess),
    guess: guess ? { start: 540, end: 1020, days: [0, 1, 2, 3, 4] } : null,
    ready,
  };
}

// Eight weekdays starting at 05:00 with an hour's work: the early riser (tied at the cap with the
// morning peaker, first in the table), with more names beside it.
const early = () => days([ago(11), ago(10), ago(9), ago(8), ago(7), ago(4), ago(3), ago(2)], '05:00', 60);

function renderPage(data: RhythmData, props: Partial<Parameters<typeof RhythmPage>[0]> = {}) {
  state.data = data;
  const navigate = vi.fn();
  render(<RhythmPage navigate={navigate} {...props} />);
  return { navigate, profile: screen.queryByRole('region', { name: 'Your rhythm portrait' })! };
}

const share = () => screen.getByRole('button', { name: 'Share' });

beforeEach(() => {
  state.format = '12h';
});

describe('the profile card', () => {
  it('takes shape before day 7: no name, the quiet chip, the first locked card as the next unlock', () => {
    const { profile } = renderPage(dataOf(days([ago(2), ago(1), ago(0)], '09:00', 60), 3));
    expect(within(profile).getByRole('heading', { name: 'Your rhythm is taking shape' })).toBeTruthy();
    expect(within(profile).getByText('3 of 7 tracked days')).toBeTruthy();
    expect(within(profile).getByText(/^Your name appears on tracked day 7\. Until then nothing is named/)).toBeTruthy();
    expect(within(profile).queryByRole('button')).toBeNull();
    const next = screen.getByRole('region', { name: 'Next unlock' });
    expect(within(next).getByRole('heading', { name: 'Break rhythm' })).toBeTruthy();
    expect(within(next).getByText('Day 4 · Unlocks after 1 more tracked day')).toBeTruthy();
    expect(within(next).getByRole('progressbar', { name: 'Tracked days toward break rhythm' }).getAttribute('aria-valuenow')).toBe('3');
    expect(within(next).getByText('3 tracked days so far. A day counts once it holds 15 active minutes.')).toBeTruthy();
  });

  it('names the persona from day 7, with its evidence in the user\'s clock, the chips and the rule', () => {
    const { profile } = renderPage(dataOf(early(), 30));
    expect(within(profile).getByRole('heading', { name: 'Early Riser' })).toBeTruthy();
    expect(within(profile).getByText('First light, first work.')).toBeTruthy();
    expect(within(profile).getByText('Your days usually begin around 5:00 AM.')).toBeTruthy();
    const chips = within(profile).getByRole('list', { name: 'Measured over the last 28 days' });
    const texts = within(chips).getAllByRole('listitem').map((item) => item.textContent);
    expect(texts[0]).toBe('8 of 12 days tracked');
    expect(texts.slice(1).every((text) => text!.startsWith('Also '))).toBe(true);
    expect(texts.length).toBeGreaterThan(1);
    expect(texts.length).toBeLessThanOrEqual(3);

    fireEvent.click(within(profile).getByRole('button', { name: 'Why this name' }));
    const why = screen.getByRole('dialog', { name: 'Why "Early Riser"' });
    expect(within(why).getByText('Your typical first start is before 8:00 AM.')).toBeTruthy();
    expect(within(why).getByText(/^Twelve patterns, each with a published rule\./)).toBeTruthy();
    expect((share() as HTMLButtonElement).disabled).toBe(false);
  });

  it('reads 24-hour times for a 24-hour user', () => {
    state.format = '24h';
    const { profile } = renderPage(dataOf(early(), 30));
    expect(within(profile).getByText('Your days usually begin around 05:00.')).toBeTruthy();
  });

  it('says there are not enough recent days when the window holds fewer than 5, and explains how a name is chosen', () => {
    const { profile } = renderPage(dataOf(days([ago(5), ago(4), ago(3), ago(2)], '07:00', 60), 9));
    expect(within(profile).getByRole('heading', { name: 'Not enough recent days' })).toBeTruthy();
    expect(within(profile).getByText('Too few recent days to name a pattern.')).toBeTruthy();
    expect(within(profile).getByText('A name needs at least 5 tracked days in the last 28. Track a few more and it comes back.')).toBeTruthy();
    fireEvent.click(within(profile).getByRole('button', { name: 'How a name is chosen' }));
    const how = screen.getByRole('dialog', { name: 'How a name is chosen' });
    expect(within(how).queryByText(/before 8:00 AM/)).toBeNull();
    expect(share()).toHaveProperty('disabled', true);
  });

  it('titles the popover of "Your own rhythm" "How a name is chosen" while its label asks why', () => {
    // Five weekdays from 11:30 of uneven length: no rule holds.
    const minutes = [30, 200, 30, 200, 60];
    const plain = [ago(4), ago(3), ago(2), ago(1), ago(0)].map((date, n) =>
      rec(date, '11:30', [['active', minutes[n]! / 2], ['idle', 10], ['active', minutes[n]! / 2]], { project: `p${n % 2}` }));
    const data = dataOf(plain, 12);
    expect(data.persona.main.id).toBe('own');
    const { profile } = renderPage(data);
    expect(within(profile).getByRole('heading', { name: 'Your own rhythm' })).toBeTruthy();
    fireEvent.click(within(profile).getByRole('button', { name: 'Why this name' }));
    expect(screen.getByRole('dialog', { name: 'How a name is chosen' })).toBeTruthy();
  });
});

describe('the frame', () => {
  it('keeps Share disabled with its reason until the name shows', () => {
    renderPage(dataOf(days([ago(2), ago(1), ago(0)], '09:00', 60), 6));
    expect(share()).toHaveProperty('disabled', true);
    const hint = document.getElementById(share().getAttribute('aria-describedby')!);
    expect(hint?.textContent).toBe('Your portrait can be shared once its name appears, on tracked day 7');
  });

  it('locks each card with its unlock text, day and progress, and opens the rest by title', () => {
    renderPage(dataOf(days([ago(2), ago(1), ago(0)], '09:00', 60), 3, { guess: true }));
    for (const title of ['Most used apps', 'Your week at a glance', 'Start and wrap-up', 'Longest stretch']) {
      expect(screen.getByRole('region', { name: title })).toBeTruthy();
    }
    const breaks = screen.getByRole('region', { name: 'Break rhythm: unlocks after 1 more tracked day' });
    expect(within(breaks).getByText('Opens on tracked day 4')).toBeTruthy();
    expect(within(breaks).getByRole('progressbar', { name: 'Tracked days toward break rhythm' })).toBeTruthy();
    const peak = screen.getByRole('region', { name: 'Peak time & place: unlocks in 4 tracked days' });
    expect(within(peak).getByRole('progressbar', { name: 'Tracked days toward peak time & place' })).toBeTruthy();
    expect(screen.getByRole('region', { name: 'Measured against your plan: unlocks in 11 tracked days' })).toBeTruthy();
    const order = [...document.querySelectorAll('[data-card]')].map((card) => card.getAttribute('data-card'));
    expect(order).toEqual(['apps', 'week', 'hours', 'stretch', 'breaks', 'ritual', 'context', 'peak', 'projects', 'weekday', 'notes', 'guess']);
  });

  it('leaves the guess card out without a guess, and opens everything in the end', () => {
    renderPage(dataOf(early(), 40));
    expect(document.querySelector('[data-card="guess"]')).toBeNull();
    const next = screen.getByRole('region', { name: 'Next unlock' });
    expect(within(next).getByRole('heading', { name: 'Everything is open' })).toBeTruthy();
    expect(document.querySelectorAll('.is-locked')).toHaveLength(0);
  });

  it('switches tabs by replacing the route, with each tab\'s window line', () => {
    const { navigate } = renderPage(dataOf(early(), 30));
    expect(screen.getByRole('tablist', { name: 'Your rhythm views' })).toBeTruthy();
    expect(screen.getByText('Last 28 days · 19–30 Jan 2026')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Your week' }));
    expect(navigate).toHaveBeenCalledWith('rhythm/week', { replace: true });
    expect(screen.getByRole('tab', { name: 'Your week' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Last 7 days · 24–30 Jan 2026')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Seven days, side by side' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Portrait' }));
    expect(navigate).toHaveBeenLastCalledWith('rhythm', { replace: true });
  });

  it('opens on the week tab when asked, and leads to the other analytics pages and the reports', () => {
    const { navigate } = renderPage(dataOf(early(), 30), { initialTab: 'week' });
    expect(screen.getByRole('tab', { name: 'Your week' }).getAttribute('aria-selected')).toBe('true');
    const nav = screen.getByRole('navigation', { name: 'Analytics pages' });
    expect(within(nav).getByRole('button', { name: 'Your rhythm' }).getAttribute('aria-current')).toBe('page');
    fireEvent.click(within(nav).getByRole('button', { name: 'Focus & productivity' }));
    expect(navigate).toHaveBeenCalledWith('analytics');
    expect(screen.getByText('Built from your own activity, on your device.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Explore time, projects & sessions' }));
    expect(navigate).toHaveBeenLastCalledWith('reports');
  });

  it('shows a busy placeholder and no cards while the data loads, with Share disabled', () => {
    renderPage(dataOf(early(), 30, { ready: false }));
    expect(screen.getByRole('status', { name: 'Measuring your rhythm' })).toBeTruthy();
    expect(screen.queryByRole('tabpanel')).toBeNull();
    expect(share()).toHaveProperty('disabled', true);
  });

  it('explains how the portrait is made', () => {
    renderPage(dataOf(early(), 30));
    fireEvent.click(screen.getByRole('button', { name: 'How this portrait is made' }));
    const how = screen.getByRole('dialog', { name: 'How this is made' });
    expect(within(how).getAllByText(/./, { selector: 'p' })).toHaveLength(3);
    expect(within(how).getByText(/a day counts once it holds 15 active minutes\. The name opens on day 7\.$/)).toBeTruthy();
  });
});
