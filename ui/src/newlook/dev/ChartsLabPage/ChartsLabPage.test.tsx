import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addDaysToKey, dateKeyStartMs, todayKey } from '../../../services/dateKeys';

const store = vi.hoisted(() => ({ getTimeEntriesRange: vi.fn(), getAppEntriesSummary: vi.fn() }));
vi.mock('../../../services/localDb/timeEntries', () => ({ getTimeEntriesRange: store.getTimeEntriesRange }));
vi.mock('../../../services/localDb/appUsage', () => ({ getAppEntriesSummary: store.getAppEntriesSummary }));
vi.mock('../../../services/tracking/TimeTrackingProvider', () => ({ useTimeTracking: () => ({ projects: [{ id: 'p1', name: 'Website', color: '#336699' }] }) }));

// The gallery's 26 charts have a test of their own; drawing them in every case here is slow.
vi.mock('./ChartsGallery', () => ({ ChartsGallery: () => <p>Sample gallery</p> }));

import ChartsLabPage from './ChartsLabPage';

const today = todayKey();
const at = (hour: number) => new Date(dateKeyStartMs(today) + hour * 3_600_000).toISOString();
const flush = () => act(async () => undefined);
const figure = (name: string) => document.querySelector(`[data-figure="${name}"]`)?.textContent;

beforeEach(() => {
  store.getTimeEntriesRange.mockResolvedValue([]);
  store.getAppEntriesSummary.mockResolvedValue([]);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the charts lab', () => {
  it('on an empty range shows the message, zero-value cards and the gallery; a range change loads again', async () => {
    render(<ChartsLabPage onNavigate={() => undefined} />);
    expect(screen.getByText('Loading chart data...')).toBeTruthy();
    await flush();
    expect(screen.getByText('No live entries found in this range. Sample charts remain available.')).toBeTruthy();
    expect(store.getTimeEntriesRange).toHaveBeenCalledWith(addDaysToKey(today, -13), today);
    expect(store.getAppEntriesSummary).toHaveBeenCalledWith({ scope: 'all', groupByWindow: false, startDate: addDaysToKey(today, -13), endDate: today });
    for (const text of ['No app usage yet.', 'No focus blocks yet.', 'No idle data yet.']) expect(screen.getByText(text)).toBeTruthy();
    expect([figure('score'), figure('delta'), figure('activity'), figure('focus')]).toEqual(['0%', '+0% vs last week', '0/100', '0m']);
    expect(screen.getByText('Sample gallery')).toBeTruthy();

    fireEvent.change(screen.getByRole('combobox', { name: 'Range' }), { target: { value: '7' } });
    await flush();
    expect(store.getTimeEntriesRange).toHaveBeenLastCalledWith(addDaysToKey(today, -6), today);
  });

  it('draws the cards from the range\'s entries and app usage', async () => {
    store.getTimeEntriesRange.mockResolvedValue([
      { id: 'a', project_id: 'p1', date_local: today, start_time: at(9), end_time: at(11), duration: 7200, productive_time: 5400, idle_time: 1200, break_time: 600 },
    ]);
    store.getAppEntriesSummary.mockResolvedValue([
      { project_id: 'p1', app_name: 'Code', duration: 5000 },
      { project_id: null, app_name: 'Mail', duration: 2200 },
    ]);
    render(<ChartsLabPage onNavigate={() => undefined} />);
    await flush();
    expect(screen.queryByText(/No live entries found/)).toBeNull();
    expect([figure('score'), figure('deep'), figure('lost'), figure('focus'), figure('used'), figure('activity'), figure('top'), figure('total')]).toEqual([
      '75%', '1h 30m', '30m', '1h 30m', '2', '75/100', 'Website · 69% share', '2h 0m',
    ]);
    expect(figure('app')).toBe('Code: 1h 23m · 100% of Website');
    const audit = screen.getByRole('region', { name: 'Daily Audit' });
    expect(within(audit).getByText('Deep Work Session')).toBeTruthy();
    expect(within(audit).getByText('Extended Break')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Proof card' })).getByText('Website', { selector: '.lab-block' })).toBeTruthy();
  });

  it('keeps the entries when the app usage fails, and logs it', async () => {
    store.getTimeEntriesRange.mockResolvedValue([{ id: 'a', date_local: today, start_time: at(9), duration: 600, productive_time: 600 }]);
    store.getAppEntriesSummary.mockRejectedValue(new Error('Database error: locked'));
    render(<ChartsLabPage onNavigate={() => undefined} />);
    await flush();
    expect(console.error).toHaveBeenCalledWith('[CHARTS_LAB] Failed to load data', 'Database error: locked');
    expect(figure('focus')).toBe('10m');
    expect(screen.getByText('No app usage yet.')).toBeTruthy();
  });
});
