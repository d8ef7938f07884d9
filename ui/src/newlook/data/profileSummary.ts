// What the dashboard shows of the person: the name it greets, initials, goal, week start, formats.
import { useMemo } from 'react';
import { normalizeTimeFormat, type TimeFormat } from '../../services/dateKeys';
import { useUser, type UserProfile } from '../../services/user';
import { DEFAULT_CURRENCY } from './projectModel';

const PLACEHOLDER_NAMES = new Set(['local user', 'zendaro user']);
const FIRST_WORD_CHAR = /[\p{L}\p{N}]/u;
export const DEFAULT_GOAL_HOURS = 8;
/** Only for a profile without the field; stored values ("Mon", "Sun") pass through as they are. */
export const DEFAULT_WEEK_START = 'monday';

/** Profiles store "Mon"/"Sun"; older readers wrote "monday"/"sunday": both read the same. */
export function weekStartsOnSunday(weekStart: string): boolean {
  return /^sun/i.test(weekStart.trim());
}

export function profileDisplayName(displayName: unknown, email: unknown): string {
  const name = typeof displayName === 'string' ? displayName.trim() : '';
  if (name && !PLACEHOLDER_NAMES.has(name.toLowerCase())) return name;
  const mail = typeof email === 'string' ? email : '';
  return mail.includes('@') ? mail.slice(0, mail.indexOf('@')).trim() : mail.trim();
}

function firstChar(word: string): string {
  for (const ch of word) if (FIRST_WORD_CHAR.test(ch)) return ch;
  return '';
}

export function nameInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  const first = firstChar(words[0]!);
  return (words.length > 1 ? first + firstChar(words[words.length - 1]!) : first).toUpperCase();
}

export function greetingFor(date: Date = new Date()): string {
  const hour = date.getHours();
  if (hour < 12) return 'Good morning';
  if (hour < 18) return 'Good afternoon';
  return 'Good evening';
}

const textField = (user: UserProfile | null, key: string): string => {
  const value = user?.[key];
  return typeof value === 'string' ? value : '';
};

export interface ProfileSummary {
  loading: boolean;
  name: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  initials: string;
  goalHours: number;
  weekStart: string;
  timeFormat: TimeFormat;
  currency: string;
  user: UserProfile | null;
}

export function summarizeProfile(user: UserProfile | null, loading = false): ProfileSummary {
  const displayName = profileDisplayName(user?.display_name, user?.email);
  const goal = user?.daily_goal_hours;
  const weekStart = user?.first_day_of_week;
  return {
    loading,
    name: displayName || 'there',
    displayName,
    email: textField(user, 'email'),
    avatarUrl: textField(user, 'avatar_url') || null,
    initials: nameInitials(displayName),
    goalHours: typeof goal === 'number' && Number.isFinite(goal) ? goal : DEFAULT_GOAL_HOURS,
    weekStart: typeof weekStart === 'string' && weekStart ? weekStart : DEFAULT_WEEK_START,
    timeFormat: normalizeTimeFormat(user?.time_format),
    currency: textField(user, 'currency') || DEFAULT_CURRENCY,
    user,
  };
}

export function useProfileSummary(): ProfileSummary {
  const { currentUser, loading } = useUser();
  return useMemo(() => summarizeProfile(currentUser, loading), [currentUser, loading]);
}

export function useTimeFormat(): TimeFormat {
  return normalizeTimeFormat(useUser().currentUser?.time_format);
}
