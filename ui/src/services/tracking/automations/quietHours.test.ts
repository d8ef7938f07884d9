// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { noticesSilenced } from './quietHours';

const at = (h: number, m: number) => new Date(2026, 11, 16, h, m, 0);

describe('quiet hours', () => {
  it('silences with notifications off, or inside quiet hours when they are on (22:00–07:00 by default)', () => {
    expect(noticesSilenced({ notifications_enabled: false }, at(12, 0))).toBe(true);
    expect(noticesSilenced({}, at(23, 0))).toBe(false);
    expect(noticesSilenced({ dnd_enabled: true }, at(23, 0))).toBe(true);
    expect(noticesSilenced({ dnd_enabled: true }, at(12, 0))).toBe(false);
    expect(noticesSilenced(null, at(23, 0))).toBe(false);
  });
});
