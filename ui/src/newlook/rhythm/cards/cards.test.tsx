import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { choosePersona, unlockSchedule, weekGlance, type RhythmFacts } from '../../../services/rhythm';
import { TODAY, ago, days, factsOf, rec } from '../../../services/rhythm/rhythmFixtures';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import type { AppIconProps } from '../../data/AppIcon';
import type { OnboardingGuess } from '../../analytics/useOnboardingGuess';
import type { RhythmData } from '../useRhythmData';
import { CARD_VIEWS, HourBars, barHeight, formatPlanDays } from '.';

const Icon = ({ name }: AppIconProps) => <span data-icon={name} />;

function renderCard(id: string, records: SessionRecord[], { facts: extra = {}, guess = null, format = '24h' }: { facts?: Partial<RhythmFacts>; guess?: OnboardingGuess | null; format?: string } = {}) {
  const facts = { ...factsOf(records), ...extra };
  const data: RhythmData = {
    trackedAll: 30,
    facts,
    persona: choosePersona(facts),
    week: weekGlance(records, TODAY),
    schedule: unlockSchedule(30, guess !== null),
    guess,
    ready: true,
  };
  const View = CARD_VIEWS[id]!;
  const { container } = render(<View data={data} format={format} icon={Icon} openWeek={() => {}} />);
  return container.querySelector('section')!;
}

const text = (card: HTMLElement) => card.textContent ?? '';

describe('the apps card', () => {
  it('leads with the first app and its share, then the next two', () => {
    const records = [rec(ago(1), '09:00', 100, { apps: [['code', 60], ['slack', 25], ['chrome', 10], ['mail', 5]] })];
    const card = renderCard('apps', records);
    expect(card.querySelector('[data-icon="Code"]')).toBeTruthy();
    expect(within(card).getByText('60% of your app time · 1h')).toBeTruthy();
    expect(within(card).getByText('Then Slack 25% · Chrome 10%')).toBeTruthy();
  });

  it('says so without app activity', () => {
    expect(within(renderCard('apps', [])).getByText('No app activity in the last 28 days yet.')).toBeTruthy();
  });
});

describe('the start and wrap-up card', () => {
  it('rounds the middle start and end to 5 minutes in the profile\'s clock, over the tracked days', () => {
    const card = renderCard('hours', [rec(ago(0), '08:58', 62)], { format: '12h' });
    expect(text(card)).toContain('Starts around9:00 AM');
    expect(text(card)).toContain('Wraps up around10:00 AM');
    expect(within(card).getByText('Over 1 tracked day in the last 28.')).toBeTruthy();
  });
});

describe('the stretch and break cards', () => {
  const pausedDay = (date: string) => [rec(date, '09:00', 40), rec(date, '09:50', 40), rec(date, '11:00', 10, { entryType: 'break' })];

  it('names the longest stretch with its day and start, and the deep days', () => {
    const card = renderCard('stretch', [rec(ago(1), '09:00', 50), rec(ago(0), '10:00', 30)]);
    expect(within(card).getByText('50m')).toBeTruthy();
    expect(within(card).getByText('Thu 29 Jan, from 09:00')).toBeTruthy();
    expect(within(card).getByText('Stretches of 45 minutes or more on 1 of 2 days.')).toBeTruthy();
  });

  it('reads the pause and the break sessions when there are some', () => {
    const card = renderCard('breaks', [...pausedDay(ago(1)), ...pausedDay(ago(0))]);
    expect(within(card).getByText('About every 40m')).toBeTruthy();
    expect(within(card).getByText('A typical pause lasts 10m. 1 break session on a typical day.')).toBeTruthy();
  });

  it('leaves the pause out without one, and says when no break session is typical', () => {
    const card = renderCard('breaks', days([ago(1), ago(0)], '09:00', 60));
    expect(within(card).getByText('About every 1h')).toBeTruthy();
    expect(within(card).getByText('No break sessions on a typical day.')).toBeTruthy();
  });

  it('waits for a stretch', () => {
    expect(within(renderCard('breaks', [])).getByText('No stretch to measure yet.')).toBeTruthy();
    expect(within(renderCard('stretch', [])).getByText('No stretch in the last 28 days yet.')).toBeTruthy();
  });
});

describe('the first hour card', () => {
  const dates = [ago(3), ago(2), ago(1), ago(0)];

  it('shows the opening app with its count and the usual start', () => {
    const card = renderCard('ritual', days(dates, '08:00', 30, { apps: [['code', 30]] }));
    expect(card.querySelector('[data-icon="Code"]')).toBeTruthy();
    expect(within(card).getByText('Code')).toBeTruthy();
    expect(within(card).getByText('opens your day')).toBeTruthy();
    expect(within(card).getByText('First on 4 of 4 tracked days · usually from 08:00')).toBeTruthy();
  });

  it('falls back to the opening project', () => {
    const card = renderCard('ritual', days(dates, '08:00', 30, { project: 'p1' }));
    expect(within(card).getByText('Project p1')).toBeTruthy();
    expect(card.querySelector('.nl-rhythm-dot')).toBeTruthy();
  });

  it('says no single opener leads, naming the last day\'s app when it has one', () => {
    const apps = ['code', 'slack', 'mail', 'chrome'];
    const card = renderCard('ritual', dates.map((date, n) => rec(date, '08:00', 30, { apps: [[apps[n]!, 30]] })));
    expect(within(card).getByText('No single opener yet: your days begin in different places.')).toBeTruthy();
    expect(within(card).getByText('Your last tracked day opened in Chrome.')).toBeTruthy();
    const bare = renderCard('ritual', [rec(ago(0), '08:00', 30)]);
    expect(within(bare).queryByText(/^Your last tracked day/)).toBeNull();
  });
});

describe('the context, peak, project, weekday and notes cards', () => {
  it('reads "—" for context changes without days', () => {
    const card = renderCard('context', []);
    expect(text(card)).toContain('—project changes on a typical day');
    expect(within(card).getByText('0.0 projects with active time on an average day.')).toBeTruthy();
  });

  it('counts changes and projects on a day', () => {
    const date = ago(0);
    const card = renderCard('context', [rec(date, '09:00', 20, { project: 'a' }), rec(date, '10:00', 20, { project: 'b' })]);
    expect(within(card).getByText('1 a day')).toBeTruthy();
    expect(within(card).getByText('project change on a typical day')).toBeTruthy();
    expect(within(card).getByText('2.0 projects with active time on an average day.')).toBeTruthy();
  });

  it('waits for a peak with its empty texts and bars labelled "No peak yet"', () => {
    const card = renderCard('peak', days([ago(1), ago(0)], '09:00', 60));
    expect(within(card).getByText('Not enough recent days')).toBeTruthy();
    expect(within(card).getByText('A peak needs at least 3 days with tracked time in the last 28.')).toBeTruthy();
    expect(within(card).getByText('The bars fill in as you track.')).toBeTruthy();
    expect(within(card).getByRole('img', { name: 'No peak yet' })).toBeTruthy();
  });

  it('names the peak hours, the app in them and the average, with the hours marked', () => {
    const card = renderCard('peak', days([ago(2), ago(1), ago(0)], '09:00', 120, { apps: [['code', 120]] }), { format: '12h' });
    expect(within(card).getByText('Most days, 9:00–11:00 AM')).toBeTruthy();
    expect(card.querySelector('[data-icon="Code"]')).toBeTruthy();
    expect(within(card).getByText('About 2h of activity in those two hours on an average day with tracked time (3 days).')).toBeTruthy();
    expect(within(card).getByText('Last 28 days')).toBeTruthy();
    const bars = within(card).getByRole('img', { name: 'Average active minutes per hour on a day with tracked time, with 9:00–11:00 AM highlighted' });
    expect([...bars.querySelectorAll('.is-peak')].map((bar) => bar.getAttribute('data-hour'))).toEqual(['9', '10']);
    expect([...card.querySelectorAll('.nl-rhythm-axis span')].map((tick) => tick.textContent)).toEqual(['12a', '6a', '12p', '6p', '12a']);
  });

  it('names the main project, or says all time is unassigned', () => {
    const card = renderCard('projects', [rec(ago(0), '09:00', 90, { project: 'p1' }), rec(ago(0), '11:00', 30)]);
    expect(within(card).getByText('Project p1')).toBeTruthy();
    expect(within(card).getByText('75% of your tracked time · 1h 30m')).toBeTruthy();
    expect(within(card).getByText('1 project with time in the last 28 days.')).toBeTruthy();
    const none = renderCard('projects', days([ago(0)], '09:00', 60));
    expect(within(none).getByText('All your time so far is unassigned. Give a session a project and it shows here.')).toBeTruthy();
  });

  it('names the busiest weekday in the plural, or says what it needs', () => {
    // 20 and 27 Jan are Tuesdays, 21 and 28 Jan Wednesdays.
    const records = [...days(['2026-01-20', '2026-01-27'], '09:00', 120), ...days(['2026-01-21', '2026-01-28'], '09:00', 60)];
    const card = renderCard('weekday', records);
    expect(within(card).getByText('Tuesdays')).toBeTruthy();
    expect(within(card).getByText('about 2h active on an average Tuesday')).toBeTruthy();
    expect(within(card).getByText('2 Tuesdays tracked in the last 28 days.')).toBeTruthy();
    expect(within(renderCard('weekday', records.slice(0, 2))).getByText('Needs two weekdays seen at least twice in the last 28 days.')).toBeTruthy();
  });

  it('counts the notes with the hour they are most often kept at', () => {
    const notes = { days: 2, total: 3, hour: 14 };
    const card = renderCard('notes', [], { facts: { notes }, format: '12h' });
    expect(within(card).getByText('2 days')).toBeTruthy();
    expect(within(card).getByText('with a note, in the last 28')).toBeTruthy();
    expect(within(card).getByText('3 notes, most often around 2 PM.')).toBeTruthy();
    expect(within(renderCard('notes', [], { facts: { notes: { days: 1, total: 1, hour: null } } })).getByText('1 note.')).toBeTruthy();
    expect(within(renderCard('notes', [])).getByText('No notes in the last 28 days. A note you add while tracking shows here.')).toBeTruthy();
  });
});

describe('the plan card', () => {
  it.each([
    [[0, 1, 2, 3, 4], 'Mon–Fri'],
    [[0, 2, 4], 'Mon, Wed, Fri'],
    [[0, 1, 2, 3, 4, 5, 6], 'Every day'],
    [[5, 6], 'Sat, Sun'],
    [[4, 2, 3], 'Wed–Fri'],
  ])('formatPlanDays(%j) reads %s', (list, expected) => {
    expect(formatPlanDays(list)).toBe(expected);
  });

  const plan: OnboardingGuess = { start: 540, end: 1050, days: [0, 1, 2, 3, 4] };

  it('sets the plan beside what was measured, close to the plan within 10 minutes', () => {
    const card = renderCard('guess', days([ago(1), ago(0)], '09:07', 480), { guess: plan, format: '12h' });
    expect(within(card).getByText('9:00 AM–5:30 PM')).toBeTruthy();
    expect(within(card).getByText('Mon–Fri')).toBeTruthy();
    expect(within(card).getByText('9:05 AM–5:05 PM')).toBeTruthy();
    expect(within(card).getByText('about 7.0 days a week')).toBeTruthy();
    expect(within(card).getByText('You start close to when you planned.')).toBeTruthy();
  });

  it('says how much earlier or later the day starts, or what the card compares without a start', () => {
    expect(within(renderCard('guess', days([ago(0)], '08:35', 60), { guess: plan })).getByText('You start about 25m earlier than planned.')).toBeTruthy();
    expect(within(renderCard('guess', days([ago(0)], '10:30', 60), { guess: plan })).getByText('You start about 1h 30m later than planned.')).toBeTruthy();
    const none = renderCard('guess', [], { guess: { ...plan, days: [0, 2, 4] } });
    expect(within(none).getByText('Mon, Wed, Fri')).toBeTruthy();
    expect(within(none).getByText('—')).toBeTruthy();
    expect(within(none).getByText('The plan you set when you started Zendaro, against your last 28 days.')).toBeTruthy();
  });
});

describe('HourBars', () => {
  it('draws each hour against the top, at least 5 % for a value and 2 % for none, and reports the hovered hour', () => {
    const values = new Array<number>(24).fill(0);
    values[9] = 30;
    values[10] = 1;
    values[11] = 90;
    const hovers: Array<{ hour: number; value: number } | null> = [];
    render(<HourBars values={values} from={8} to={12} top={60} peak={9} label="bars" onHover={(hover) => hovers.push(hover)} />);
    const bars = screen.getByRole('img', { name: 'bars' });
    const heights = [...bars.querySelectorAll('i')].map((bar) => bar.style.height);
    expect(heights).toEqual(['2%', '50%', '5%', '100%']);
    expect([...bars.querySelectorAll('.is-peak')].map((bar) => bar.getAttribute('data-hour'))).toEqual(['9', '10']);
    fireEvent.mouseEnter(bars.querySelector('[data-hour="11"]')!);
    fireEvent.mouseLeave(bars);
    expect(hovers).toEqual([{ hour: 11, value: 90 }, null]);
  });

  it('scales to the largest value without a top, and never divides by less than 1', () => {
    expect(barHeight(20, 40)).toBe(50);
    expect(barHeight(0.5, 0)).toBe(50);
    expect(barHeight(Number.NaN, 10)).toBe(2);
    render(<HourBars values={[0, 10, 40, ...new Array<number>(21).fill(0)]} label="auto" />);
    const heights = [...screen.getByRole('img', { name: 'auto' }).querySelectorAll('i')].slice(0, 3).map((bar) => bar.style.height);
    expect(heights).toEqual(['2%', '25%', '100%']);
  });
});
