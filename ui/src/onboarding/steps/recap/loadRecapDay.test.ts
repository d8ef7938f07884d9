import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadRecapDay, recapProfile, STOP_FAILED_LOG, type RecapDayDeps } from './loadRecapDay';

const NOW = new Date(2026, 11, 18, 12, 0, 0).getTime();
const entry = (id: string, start: string, end: string) => ({ id, user_id: 'u', project_id: 'p1', start_time: start, end_time: end, duration: 15, entry_type: 'work' });

function deps(patch: Partial<RecapDayDeps> = {}): RecapDayDeps {
  return {
    stopPractice: vi.fn(async () => undefined),
    assertOwner: vi.fn(),
    getTimeEntriesRange: vi.fn(async () => [entry('e1', new Date(NOW - 60_000).toISOString(), new Date(NOW - 45_000).toISOString())] as never),
    getAppEntriesRange: vi.fn(async () => []),
    getAppIconsDir: vi.fn(async () => '/icons'),
    projects: () => [{ id: 'p1', name: 'Lesson' }],
    profile: () => ({ id: 'profile', currency: 'EUR', daily_goal_hours: 6 }),
    assetPrefix: () => 'zendaro://app/local-file?path=',
    now: () => NOW,
    ...patch,
  };
}

afterEach(() => vi.restoreAllMocks());

describe('loadRecapDay', () => {
  it('stops the practice, then reads today and the app rows around it', async () => {
    const given = deps();
    const result = await loadRecapDay(given);
    expect(given.getTimeEntriesRange).toHaveBeenCalledWith('2026-12-18', '2026-12-18');
    expect(given.getAppEntriesRange).toHaveBeenCalledWith({ startDate: '2026-12-17', endDate: '2026-12-19' });
    expect(vi.mocked(given.stopPractice).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(given.getTimeEntriesRange).mock.invocationCallOrder[0]);
    expect(result).toMatchObject({ today: '2026-12-18', iconsDir: '/icons', assetPrefix: 'zendaro://app/local-file?path=' });
    expect(result.records.map((record) => [record.entryId, record.projectId, record.date])).toEqual([['e1', 'p1', '2026-12-18']]);
    expect(result.profile).toMatchObject({ currency: 'EUR', daily_goal_hours: 6, first_day_of_week: 'monday', email: null });
  });

  it('goes on reading when the practice cannot be stopped', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const result = await loadRecapDay(deps({ stopPractice: async () => Promise.reject(new Error('still running')) }));
    expect(error).toHaveBeenCalledWith(STOP_FAILED_LOG, expect.any(Error));
    expect(result.today).toBe('2026-12-18');
  });

  it('fails when the account changed while reading', async () => {
    let calls = 0;
    const assertOwner = () => {
      calls += 1;
      if (calls === 2) throw new Error('The account changed.');
    };
    await expect(loadRecapDay(deps({ assertOwner }))).rejects.toThrow('The account changed.');
  });

  it('fills the profile defaults', () => {
    expect(recapProfile(null)).toEqual({
      work_schedule: null,
      time_format: '',
      daily_goal_hours: 8,
      currency: 'USD',
      display_name: '',
      email: null,
      first_day_of_week: 'monday',
    });
  });
});
