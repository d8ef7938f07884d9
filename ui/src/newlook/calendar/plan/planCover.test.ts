// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PlanTask } from '../../../services/localDb/plan';
import { cardProjectName, cardText, checklistRows, checklistSummary, coverOf, fillPercent, rangeTimeText, type Cover, type CoveredItem } from './planCover';

process.env.TZ = 'UTC';
const DAY = '2026-05-07';
const at = (hhmm: string) => Date.parse(`${DAY}T${hhmm}:00.000Z`);
const slot = (from: string, to: string, projectId: string | null): CoveredItem => ({ startMs: at(from), endMs: at(to), projectId });
const cover = (from: string, to: string, projectId: string | null): Cover => ({ startMs: at(from), endMs: at(to), projectId });
const task = (id: string, done: boolean): PlanTask => ({
  id,
  projectId: null,
  title: `Step ${id}`,
  doneAt: done ? '2026-05-07T08:00:00.000Z' : null,
  estimateMinutes: null,
  createdAt: '',
  updatedAt: '',
  plannedDate: null,
  startTime: null,
  endTime: null,
  status: done ? 'done' : 'todo',
  position: 0,
});
const NOON = at('12:00');

describe('cover of a plan item', () => {
  it.each([
    {
      name: 'own project running 30m past the end: full, 1h tracked, 30m over',
      item: slot('10:00', '11:00', 'brand'),
      covers: [cover('10:00', '11:30', 'brand')],
      facts: { covered: true, tracked: 60, over: 30, missed: false },
      fill: 100,
      accessible: 'Brief, Brand, 10:00–11:00, 1h tracked, 30m over. Planned. Press Enter to edit.',
    },
    {
      name: 'another project over the slot: covered with 0m tracked',
      item: slot('10:00', '11:00', 'brand'),
      covers: [cover('10:00', '11:00', 'audit')],
      facts: { covered: true, tracked: 0, over: 0, missed: false },
      fill: 0,
      accessible: 'Brief, Brand, 10:00–11:00, 0m tracked. Planned. Press Enter to edit.',
    },
    {
      name: 'a past slot nothing touched is missed',
      item: slot('08:00', '09:00', 'brand'),
      covers: [cover('09:00', '10:00', 'brand')],
      facts: { covered: false, tracked: 0, over: 0, missed: true },
      fill: 0,
      accessible: 'Brief, Brand, 08:00–09:00. Missed. Press Enter to edit.',
    },
    {
      name: 'a future slot is never missed',
      item: slot('15:00', '16:00', 'brand'),
      covers: [],
      facts: { covered: false, tracked: 0, over: 0, missed: false },
      fill: 0,
      accessible: 'Brief, Brand, 15:00–16:00. Planned. Press Enter to edit.',
    },
    {
      name: 'a task without a project counts every cover; over under 5m is not said',
      item: slot('09:00', '10:00', null),
      covers: [cover('08:56', '09:20', 'brand'), cover('09:30', '09:45', 'audit'), cover('07:00', '08:00', 'brand')],
      facts: { covered: true, tracked: 35, over: 4, missed: false },
      fill: (35 / 60) * 100,
      accessible: 'Brief, Brand, 09:00–10:00, 35m tracked. Planned. Press Enter to edit.',
    },
    {
      name: 'a session of its own project elsewhere on the day runs nothing over',
      item: slot('09:00', '10:00', 'brand'),
      covers: [cover('10:00', '11:00', 'brand'), cover('09:15', '09:30', 'brand')],
      facts: { covered: true, tracked: 15, over: 0, missed: false },
      fill: 25,
      accessible: 'Brief, Brand, 09:00–10:00, 15m tracked. Planned. Press Enter to edit.',
    },
  ])('$name', ({ item, covers, facts, fill, accessible }) => {
    const got = coverOf(item, covers, NOON);
    expect(got).toEqual(facts);
    const planned = (item.endMs - item.startMs) / 60_000;
    expect(fillPercent(got, planned)).toBeCloseTo(fill);
    const timeText = rangeTimeText(DAY, { startMinute: (item.startMs - at('00:00')) / 60_000, endMinute: (item.endMs - at('00:00')) / 60_000 }, '24h');
    expect(cardText({ title: ' Brief ', projectName: 'Brand', timeText, plannedMinutes: planned, facts: got, checklist: [] }).accessibleName).toBe(accessible);
  });

  it('fills nothing for a zero-length slot', () => {
    expect(fillPercent({ covered: true, tracked: 10, over: 0, missed: false }, 0)).toBe(0);
  });
});

describe('card text', () => {
  const facts = (covered: boolean, tracked: number, over: number, missed = false) => ({ covered, tracked, over, missed });
  it.each([
    { name: 'covered calendar item with over and a checklist', f: facts(true, 45, 20), list: [task('a', true), task('b', false)], status: '45m of 1h · +20m · 1 of 2 done' },
    { name: 'over below 5 minutes is left out', f: facts(true, 60, 4), list: [], status: '1h of 1h' },
    { name: 'over at 5 minutes is shown', f: facts(true, 60, 5), list: [], status: '1h of 1h · +5m' },
    { name: 'missed', f: facts(false, 0, 0, true), list: [task('a', false)], status: 'Missed' },
    { name: 'otherwise the time text', f: facts(false, 0, 0), list: [], status: '10:00–11:00 AM' },
  ])('$name', ({ f, list, status }) => {
    expect(cardText({ title: 'Call', projectName: 'Brand', timeText: '10:00–11:00 AM', plannedMinutes: 60, facts: f, checklist: list }).status).toBe(status);
  });

  it('labels an untitled item by its project and names the checklist in the accessible name', () => {
    const text = cardText({ title: '  ', projectName: 'Uncategorized', timeText: '9:00–10:00 AM', plannedMinutes: 60, facts: facts(false, 0, 0), checklist: [task('a', true)] });
    expect(text.label).toBe('Uncategorized');
    expect(text.accessibleName).toBe('Uncategorized, Uncategorized, 9:00–10:00 AM, 1 of 1 done. Planned. Press Enter to edit.');
  });

  it('names only real projects', () => {
    expect(cardProjectName({ id: 'p1', name: 'Brand', status: 'active' })).toBe('Brand');
    expect(cardProjectName({ id: 'unassigned', name: 'Unassigned', status: 'unassigned' })).toBe('Uncategorized');
    expect(cardProjectName(null)).toBe('Uncategorized');
  });

  it('writes the time in the profile format, across midnight too', () => {
    expect(rangeTimeText(DAY, { startMinute: 600, endMinute: 660 }, '12h')).toBe('10:00–11:00 AM');
    expect(rangeTimeText(DAY, { startMinute: 690, endMinute: 780 }, '12h')).toBe('11:30 AM–1:00 PM');
    expect(rangeTimeText(DAY, { startMinute: 1410, endMinute: 1470 }, '24h')).toBe('23:30–00:30');
  });
});

describe('checklist rows', () => {
  const five = ['a', 'b', 'c', 'd', 'e'].map((id, i) => task(id, i === 0));
  it.each([
    { height: 150, texts: ['Step a', 'Step b', 'Step c', 'Step d', 'Step e'] },
    { height: 130, texts: ['Step a', 'Step b', 'Step c', '+2 more'] },
    { height: 70, texts: ['+5 more'] },
    { height: 60, texts: [] },
  ])('a $height px card lists $texts', ({ height, texts }) => {
    const rows = checklistRows(five, height);
    expect(rows.map((row) => row.text)).toEqual(texts);
    if (rows[0] && !rows[0].more) expect(rows[0].done).toBe(true);
  });

  it('sums the done tasks', () => {
    expect(checklistSummary(five)).toBe('1 of 5 done');
    expect(checklistSummary([])).toBeNull();
  });
});
