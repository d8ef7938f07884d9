// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { filterRecords, mergeAppMinutes, sumRecords } from '../../data/rangeAggregates';
import { setBillingSettings, setProjects } from '../../data/projectModel';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { EMPTY_TOTALS, projectRowFigures, projectRowTotals } from './projectRows';

afterEach(() => setProjects([]));

let serial = 0;
function record(projectId: string, minutes: number, apps: Array<[string, number]> = []): SessionRecord {
  serial += 1;
  return {
    id: `r${serial}`, date: '2025-03-04', projectId, title: 'x', start: '09:00', end: '10:00', duration: minutes,
    active: minutes * 0.75, idle: minutes * 0.25, break: 0,
    apps: apps.map(([name, m]) => ({ id: name.toLowerCase(), name, minutes: m, tracked: m })),
    segments: [], entryId: `e${serial}`, entryType: 'work', isLive: false, startMs: 0, endMs: 0,
  };
}

describe('per-row figures', () => {
  it('match a filter and a sum per project, with a fixed fee counted once per project', () => {
    setProjects([
      { id: 'h', name: 'Hourly', billing_method: 'hourly', rate: 60, status: 'active' },
      { id: 'f', name: 'Fixed', billing_method: 'fixed', rate: 4800, status: 'active' },
      { id: 'n', name: 'None', billing_method: 'none', status: 'active' },
      { id: 'f0', name: 'Fixed, no time', billing_method: 'fixed', rate: 900, status: 'active' },
    ]);
    const records = [
      record('h', 60, [['Code', 40], ['Slack', 20]]), record('f', 30, [['Figma', 30]]), record('h', 30, [['Slack', 30]]),
      record('f', 10), record('unassigned', 15, [['Mail', 15]]), record('n', 5),
      record('f0', 0), record('gone', 20),
    ];
    const figures = projectRowFigures(records);
    const range = { start: '2025-03-01', end: '2025-03-31' };
    expect([...figures.keys()].sort()).toEqual(['f', 'f0', 'gone', 'h', 'n', 'unassigned']);
    for (const id of figures.keys()) {
      const own = filterRecords(records, range, id);
      expect(figures.get(id)).toEqual({ totals: sumRecords(own), apps: mergeAppMinutes(own) });
    }
    expect(figures.get('f')!.totals.earnings).toBe(4800);
    expect(figures.get('h')!.totals.earnings).toBe(90);
    expect(figures.get('f0')!.totals.earnings).toBe(0);
    expect(figures.get('gone')!.totals).toMatchObject({ total: 20, earnings: 0, billable: 0 });
    expect(figures.get('h')!.apps.map((a) => [a.name, a.minutes])).toEqual([['Slack', 50], ['Code', 40]]);
    expect(projectRowTotals(records)).toEqual(new Map([...figures].map(([id, f]) => [id, f.totals])));
  });

  it('count billable minutes without idle time when the profile bills active time only', () => {
    setProjects([{ id: 'h', name: 'Hourly', billing_method: 'hourly', rate: 60, status: 'active' }]);
    setBillingSettings({ billIdle: false });
    try {
      const records = [record('h', 60), record('h', 20)];
      expect(projectRowTotals(records).get('h')).toEqual(sumRecords(records));
      expect(projectRowTotals(records).get('h')).toMatchObject({ billable: 60, earnings: 60, activePercent: 75 });
    } finally {
      setBillingSettings({});
    }
  });

  it('give nothing for no records, and empty totals read as zero', () => {
    expect(projectRowFigures([]).size).toBe(0);
    expect(EMPTY_TOTALS).toMatchObject({ total: 0, earnings: 0, sessions: 0, activePercent: 0 });
  });
});
