// The hosted replies read into the board's own records; anything malformed falls back to a
// default instead of failing the page.

export type LeaderboardHiddenReason = 'moderator' | 'reports';

export interface LeaderboardRow {
  key: string;
  rank: number;
  tied: boolean;
  name: string;
  country: string;
  minutes: number;
  days: number;
  isMe: boolean;
}

export interface LeaderboardMe {
  joined: boolean;
  name: string;
  country: string;
  hidden: boolean;
  hiddenReason: LeaderboardHiddenReason | null;
  rank: number | null;
  minutes: number;
  days: number;
  people: number;
}

export const LEADERBOARD_ME_DEFAULTS: Readonly<LeaderboardMe> = Object.freeze({
  joined: false,
  name: '',
  country: '',
  hidden: false,
  hiddenReason: null,
  rank: null,
  minutes: 0,
  days: 0,
  people: 0,
});

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const textOr = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);

/** A number or numeric text, rounded; null for anything else. */
function rounded(value: unknown): number | null {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(number) ? Math.round(number) : null;
}

const atLeast = (value: unknown, floor: number, fallback: number): number => {
  const number = rounded(value);
  return number === null ? fallback : Math.max(number, floor);
};

export function toLeaderboardRow(value: unknown): LeaderboardRow | null {
  if (!isObject(value)) return null;
  const name = textOr(value.display_name);
  if (name === '') return null;
  return {
    key: textOr(value.row_key),
    rank: atLeast(value.rank, 1, 1),
    tied: value.tied === true,
    name,
    country: textOr(value.country),
    minutes: atLeast(value.active_minutes, 0, 0),
    days: atLeast(value.days_counted, 0, 0),
    isMe: value.is_me === true,
  };
}

/** The board's places, by rank and then by name. */
export function toLeaderboardRows(data: unknown): LeaderboardRow[] {
  if (!Array.isArray(data)) return [];
  return data
    .map(toLeaderboardRow)
    .filter((row): row is LeaderboardRow => row !== null)
    .sort((a, b) => a.rank - b.rank || a.name.localeCompare(b.name));
}

/** The person's own standing; a list answers its first element, anything else the defaults. */
export function toLeaderboardMe(data: unknown): LeaderboardMe {
  const reply = Array.isArray(data) ? data[0] : data;
  if (!isObject(reply)) return { ...LEADERBOARD_ME_DEFAULTS };
  const joined = reply.joined === true;
  const hidden = joined && reply.hidden === true;
  const rank = joined ? rounded(reply.rank) : null;
  return {
    joined,
    name: joined ? textOr(reply.display_name) : '',
    country: joined ? textOr(reply.country) : '',
    hidden,
    hiddenReason: hidden ? (reply.hidden_reason === 'moderator' ? 'moderator' : 'reports') : null,
    rank: rank === null ? null : Math.max(rank, 1),
    minutes: atLeast(reply.active_minutes, 0, 0),
    days: atLeast(reply.days_counted, 0, 0),
    people: atLeast(reply.people, 0, 0),
  };
}
