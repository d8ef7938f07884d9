// The profile's do-not-disturb window, read as the engines that speak on their own need it.

export const DEFAULT_DND_START = '22:00';
export const DEFAULT_DND_END = '07:00';

/** "HH:MM" as minutes after midnight, or null. */
export function clockMinutes(text: string | null | undefined): number | null {
  if (!text) return null;
  const parts = text.split(':');
  if (parts.length !== 2 || parts.some((part) => part.trim() === '')) return null;
  const [h, m] = parts.map(Number);
  if (!Number.isFinite(h) || !Number.isFinite(m) || h < 0 || h > 23 || m < 0 || m > 59) return null;
  return h * 60 + m;
}

export function inQuietHours(input: { enabled: boolean; start: string | null | undefined; end: string | null | undefined; now: Date }): boolean {
  if (!input.enabled) return false;
  const start = clockMinutes(input.start);
  const end = clockMinutes(input.end);
  if (start === null || end === null || start === end) return false;
  const c = input.now.getHours() * 60 + input.now.getMinutes();
  return start < end ? c >= start && c < end : c >= start || c < end;
}

export interface NoticeProfile {
  notifications_enabled?: boolean | null;
  dnd_enabled?: boolean | null;
  dnd_start?: string | null;
  dnd_end?: string | null;
}

/** Notifications off, or inside quiet hours (off by default, 22:00–07:00). */
export function noticesSilenced(profile: NoticeProfile | null | undefined, now: Date): boolean {
  if (profile?.notifications_enabled === false) return true;
  return inQuietHours({
    enabled: profile?.dnd_enabled === true,
    start: profile?.dnd_start ?? DEFAULT_DND_START,
    end: profile?.dnd_end ?? DEFAULT_DND_END,
    now,
  });
}
