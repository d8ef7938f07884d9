// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { billableFootnote, dayLabel, isBillable, projectSubtitle, rangeText } from './pageText';

describe('projects page texts', () => {
  it.each([
    [{ billing: 'hourly', rate: 85, fee: 0 }, true],
    [{ billing: 'hourly', rate: 0, fee: 500 }, false],
    [{ billing: 'fixed', rate: 0, fee: 4800 }, true],
    [{ billing: 'fixed', rate: 85, fee: 0 }, false],
    [{ billing: 'none', rate: 85, fee: 85 }, false],
  ] as const)('billable %o: %s', (project, billable) => {
    expect(isBillable(project)).toBe(billable);
  });

  it('shows a range by its start, and by both ends across days', () => {
    expect(rangeText({ start: '2025-03-04', end: '2025-03-04' })).toBe('Mar 4');
    expect(rangeText({ start: '2025-02-26', end: '2025-03-25' })).toBe('Feb 26 – Mar 25');
  });

  it('labels a day en-GB, or a dash without one', () => {
    expect(dayLabel('2025-09-04')).toBe('4 Sep');
    expect(dayLabel(null)).toBe('—');
  });

  it('names what billable value counts', () => {
    expect(billableFootnote(true)).toBe('Billable value counts active and idle time at each project’s rate, and a fixed fee once its project has time. It is not an invoice.');
    expect(billableFootnote(undefined)).toContain('counts active and idle time');
    expect(billableFootnote(false)).toContain('counts active time at');
  });

  it('subtitles Unassigned, a client project and one without a client', () => {
    expect(projectSubtitle({ real: false, client: null })).toEqual(['Time without a project']);
    expect(projectSubtitle({ real: true, client: 'Acme' })).toEqual(['Acme']);
    expect(projectSubtitle({ real: true, client: '' })).toEqual(['No client']);
  });
});
