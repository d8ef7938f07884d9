// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clockMinutes, inQuietHours, noticesSilenced } from './quietHours';

const at = (h: number, m: number) => new Date(2026, 11, 16, h, m, 0);

describe('quiet hours', () => {
  it.each([
    ['22:00', '07:00', 23, 30, true],
    ['22:00', '07:00', 6, 59, true],
    ['22:00', '07:00', 7, 0, false],
    ['22:00', '07:00', 21, 59, false],
    ['13:00', '14:00', 13, 0, true],
    ['13:00', '14:00', 14, 0, false],
    ['13:00', '13:00', 13, 0, false],
    ['1300', '14:00', 13, 30, false],
    ['24:00', '07:00', 23, 30, false],
  ])('%s–%s at %s:%s → %s', (start, end, h, m, quiet) => {
    expect(inQuietHours({ enabled: true, start, end, now: at(h, m) })).toBe(quiet);
  });

  it('reads clock texts strictly', () => {
    expect(clockMinutes('07:05')).toBe(425);
    expect(clockMinutes('7:60')).toBeNull();
    expect(clockMinutes('a:00')).toBeNull();
    expect(clockMinutes('')).toBeNull();
    expect(clockMinutes('1:2:3')).toBeNull();
  });

  it('silences with notifications off, or inside quiet hours when they are on (22:00–07:00 by default)', () => {
    expect(noticesSilenced({ notifications_enabled: false }, at(12, 0))).toBe(true);
    expect(noticesSilenced({}, at(23, 0))).toBe(false);
    expect(noticesSilenced({ dnd_enabled: true }, at(23, 0))).toBe(true);
    expect(noticesSilenced({ dnd_enabled: true }, at(12, 0))).toBe(false);
    expect(noticesSilenced(null, at(23, 0))).toBe(false);
  });
});
