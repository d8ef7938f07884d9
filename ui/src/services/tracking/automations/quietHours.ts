// The profile's do-not-disturb window, read as the engines that speak on their own need it.

import { inQuietHours } from '../../notifications/deliveryPolicy';

export const DEFAULT_DND_START = '22:00';
export const DEFAULT_DND_END = '07:00';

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
