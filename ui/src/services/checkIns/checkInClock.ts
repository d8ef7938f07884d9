// The check-in cadence, counted in productive work seconds: one clock per user and local day.

import { toDateKey } from '../dateKeys';

export interface CheckInClock {
  dateKey: string;
  askedAtWorkSeconds: number;
  intervalSeconds: number;
  lastAskAtMs: number | null;
  startedAtMs: number | null;
}

export interface CheckInClockInput {
  dateKey: string;
  intervalSeconds: number;
  nowMs: number;
  workSeconds: number;
  sessionStartMs?: number | null;
  lastWorkSeconds?: number | null;
}

export interface CheckInFire {
  sinceMs: number;
  dueAtWorkSeconds: number;
}

// An ask never comes sooner than this many work seconds after the clock was moved.
const GRACE_SECONDS = 120;
const BACKWARDS_SLACK_SECONDS = 60;
const JUMP_LIMIT_SECONDS = 300;

export const checkInClockKey = (userId: string) => `zendaro:check-ins:${userId}:note-ask`;

const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;

function finiteOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** A stored clock, or null when it is missing or malformed. */
export function parseCheckInClock(text: string | null): CheckInClock | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const asked = finiteOrNull(v.askedAtWorkSeconds);
  const interval = finiteOrNull(v.intervalSeconds);
  if (typeof v.dateKey !== 'string' || !DAY_KEY.test(v.dateKey) || asked === null || interval === null) return null;
  return {
    dateKey: v.dateKey,
    askedAtWorkSeconds: Math.max(0, asked),
    intervalSeconds: interval,
    lastAskAtMs: finiteOrNull(v.lastAskAtMs),
    startedAtMs: finiteOrNull(v.startedAtMs),
  };
}

export function loadCheckInClock(userId: string): CheckInClock | null {
  try {
    return parseCheckInClock(window.localStorage.getItem(checkInClockKey(userId)));
  } catch {
    return null;
  }
}

export function saveCheckInClock(userId: string, clock: CheckInClock): void {
  try {
    window.localStorage.setItem(checkInClockKey(userId), JSON.stringify(clock));
  } catch {
    // A clock that cannot be stored starts fresh next time.
  }
}

function freshClock(day: string): CheckInClock {
  return { dateKey: day, askedAtWorkSeconds: 0, intervalSeconds: 0, lastAskAtMs: null, startedAtMs: null };
}

export function advanceCheckInClock(
  clock: CheckInClock | null,
  input: CheckInClockInput,
): { next: CheckInClock; fire: CheckInFire | null } {
  const w = Number.isFinite(input.workSeconds) ? Math.max(0, input.workSeconds) : 0;
  const I = input.intervalSeconds;
  const now = input.nowMs;
  if (!(I > 0) || !input.dateKey) {
    return { next: clock ?? freshClock(input.dateKey), fire: null };
  }

  if (!clock || clock.dateKey !== input.dateKey) {
    const start = input.sessionStartMs;
    const startUsable =
      typeof start === 'number' && Number.isFinite(start) && start <= now && toDateKey(new Date(start)) === toDateKey(new Date(now));
    return {
      next: {
        dateKey: input.dateKey,
        askedAtWorkSeconds: w < I ? 0 : Math.max(Math.floor(w / I) * I, w + GRACE_SECONDS - I),
        intervalSeconds: I,
        lastAskAtMs: null,
        startedAtMs: startUsable ? start : now,
      },
      fire: null,
    };
  }

  const next: CheckInClock = { ...clock };
  if (next.intervalSeconds !== I) {
    next.askedAtWorkSeconds = Math.max(next.askedAtWorkSeconds, Math.min(w, w + GRACE_SECONDS - I));
    next.intervalSeconds = I;
  }
  const last = input.lastWorkSeconds;
  const observed = typeof last === 'number' && Number.isFinite(last);
  if (observed && w > 0 && last - w > BACKWARDS_SLACK_SECONDS) {
    next.askedAtWorkSeconds = Math.max(0, next.askedAtWorkSeconds - (last - w));
  }
  if (w - next.askedAtWorkSeconds < I) return { next, fire: null };
  if (!observed || w - last > Math.min(I, JUMP_LIMIT_SECONDS)) {
    next.askedAtWorkSeconds = Math.max(next.askedAtWorkSeconds, w + GRACE_SECONDS - I);
    return { next, fire: null };
  }
  const since = next.lastAskAtMs ?? next.startedAtMs ?? now - I * 1000;
  next.askedAtWorkSeconds = w;
  next.lastAskAtMs = now;
  return { next, fire: { sinceMs: Math.min(since, now), dueAtWorkSeconds: w } };
}
