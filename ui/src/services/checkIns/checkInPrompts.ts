// The asks themselves: the prompts main keeps in memory, the per-day ask log every window reads,
// what an answer from the widget means, and which asks went unanswered.

import { addDaysToKey, formatTimeOfDay, toDateKey } from '../dateKeys';

export type CheckInOutcome = 'asked' | 'noted' | 'skipped' | 'missed';
export type CheckInActionId = 'checkin-yes' | 'checkin-switch' | 'checkin-note' | 'checkin-skip' | 'checkin-noted';

export interface CheckInPrompt {
  checkinId: string;
  timeEntryId: string | null;
  projectId: string | null;
  promptedAtIso: string;
  sinceIso: string;
  dateLocal: string;
  expiresAtMs: number;
  answered: boolean;
  widgetMessageId: string | null;
}

export interface CheckInAsk {
  id: string;
  askedAtMs: number;
  sinceMs: number;
  outcome: CheckInOutcome;
  expiresAtMs?: number;
  messageId?: string;
}

/** A missed ask with the day whose log holds it. */
export interface MissedCheckIn extends CheckInAsk {
  dateLocal: string;
}

export type AskStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

export const MAX_PROMPTS = 4;
export const MAX_ASKS = 200;
// An ask logged without an expiry counts as missed this long after it was made.
export const MISSED_WITHOUT_EXPIRY_MS = 15 * 60_000;
const PLACEHOLDER_ENTRY = 'live-entry';
const OUTCOMES: readonly string[] = ['asked', 'noted', 'skipped', 'missed'];
const ACTIONS: readonly string[] = ['checkin-yes', 'checkin-switch', 'checkin-note', 'checkin-skip', 'checkin-noted'];
const LEGACY_ACTIONS: Readonly<Record<string, CheckInActionId>> = { 'project-keep': 'checkin-yes', 'project-switch': 'checkin-switch' };

const asksPrefix = (userId: string) => `zendaro:check-ins:${userId}:asks:`;
export const checkInAsksKey = (userId: string, day: string) => `${asksPrefix(userId)}${day}`;

export function checkInQuestion(sinceMs: number, timeFormat: unknown): string {
  return `What did you do since ${formatTimeOfDay(sinceMs, timeFormat)}?`;
}

export function checkInId(dateLocal: string, workSeconds: number): string {
  return `${dateLocal}:${Math.round(workSeconds)}`;
}

export function buildCheckInPrompt(input: {
  nowMs: number;
  sinceMs: number;
  dueAtWorkSeconds: number;
  intervalMinutes: number;
  timeEntryId: string | null;
  projectId: string | null;
  widgetMessageId: string | null;
}): CheckInPrompt {
  const dateLocal = toDateKey(new Date(input.nowMs));
  return {
    checkinId: checkInId(dateLocal, input.dueAtWorkSeconds),
    timeEntryId: input.timeEntryId && input.timeEntryId !== PLACEHOLDER_ENTRY ? input.timeEntryId : null,
    projectId: input.projectId,
    promptedAtIso: new Date(input.nowMs).toISOString(),
    sinceIso: new Date(Math.min(input.sinceMs, input.nowMs)).toISOString(),
    dateLocal,
    expiresAtMs: input.nowMs + input.intervalMinutes * 60_000,
    answered: false,
    widgetMessageId: input.widgetMessageId,
  };
}

/** Adds a prompt: the ones that ran out unanswered are marked answered, the last four kept. */
export function addPrompt(prompts: readonly CheckInPrompt[], prompt: CheckInPrompt, nowMs: number): CheckInPrompt[] {
  const aged = prompts.map((p) => (!p.answered && p.expiresAtMs <= nowMs ? { ...p, answered: true } : p));
  return [...aged, prompt].slice(-MAX_PROMPTS);
}

// ---- the ask log ----

function defaultStore(): AskStore | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** Unreadable text is an empty log; entries without a text id, finite times or a known outcome go. */
export function parseAskLog(text: string | null): CheckInAsk[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const asks: CheckInAsk[] = [];
  for (const item of value) {
    if (!item || typeof item !== 'object') continue;
    const v = item as Record<string, unknown>;
    if (typeof v.id !== 'string' || !v.id || !finite(v.askedAtMs) || !finite(v.sinceMs)) continue;
    if (typeof v.outcome !== 'string' || !OUTCOMES.includes(v.outcome)) continue;
    asks.push({
      id: v.id,
      askedAtMs: v.askedAtMs,
      sinceMs: v.sinceMs,
      outcome: v.outcome as CheckInOutcome,
      ...(finite(v.expiresAtMs) ? { expiresAtMs: v.expiresAtMs } : {}),
      ...(typeof v.messageId === 'string' && v.messageId ? { messageId: v.messageId } : {}),
    });
  }
  return asks;
}

export function readAskLog(userId: string, day: string, store: AskStore | null = defaultStore()): CheckInAsk[] {
  try {
    return parseAskLog(store?.getItem(checkInAsksKey(userId, day)) ?? null);
  } catch {
    return [];
  }
}

function writeAskLog(userId: string, day: string, asks: readonly CheckInAsk[], store: AskStore | null): void {
  try {
    store?.setItem(checkInAsksKey(userId, day), JSON.stringify(asks.slice(-MAX_ASKS)));
  } catch {
    // A log that cannot be written loses this change only.
  }
}

export function appendAsk(userId: string, day: string, ask: CheckInAsk, store: AskStore | null = defaultStore()): void {
  writeAskLog(userId, day, [...readAskLog(userId, day, store), ask], store);
}

export function removeAsk(userId: string, day: string, id: string, store: AskStore | null = defaultStore()): void {
  const asks = readAskLog(userId, day, store);
  const kept = asks.filter((a) => a.id !== id);
  if (kept.length !== asks.length) writeAskLog(userId, day, kept, store);
}

/** Only an entry still "asked" changes; true when one did. */
function settle(userId: string, day: string, match: (ask: CheckInAsk) => boolean, outcome: CheckInOutcome, store: AskStore | null): boolean {
  const asks = readAskLog(userId, day, store);
  const index = asks.findIndex(match);
  if (index < 0 || asks[index]!.outcome !== 'asked') return false;
  asks[index] = { ...asks[index]!, outcome };
  writeAskLog(userId, day, asks, store);
  return true;
}

export function setAskOutcome(userId: string, day: string, id: string, outcome: CheckInOutcome, store: AskStore | null = defaultStore()): boolean {
  return settle(userId, day, (a) => a.id === id, outcome, store);
}

/** The entry of a widget message, looked for in today's log, else yesterday's. */
export function setAskOutcomeByMessage(
  userId: string,
  messageId: string,
  outcome: CheckInOutcome,
  nowMs: number,
  store: AskStore | null = defaultStore(),
): boolean {
  const today = toDateKey(new Date(nowMs));
  for (const day of [today, addDaysToKey(today, -1)]) {
    if (readAskLog(userId, day, store).some((a) => a.messageId === messageId)) {
      return settle(userId, day, (a) => a.messageId === messageId, outcome, store);
    }
  }
  return false;
}

/** Removes this user's logs of days before yesterday. */
export function dropOldAskLogs(userId: string, nowMs: number, store: AskStore | null = defaultStore()): void {
  if (!store) return;
  const prefix = asksPrefix(userId);
  const yesterday = addDaysToKey(toDateKey(new Date(nowMs)), -1);
  try {
    const old: string[] = [];
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key?.startsWith(prefix) && key.slice(prefix.length) < yesterday) old.push(key);
    }
    for (const key of old) store.removeItem(key);
  } catch {
    // Old logs stay until the next ask.
  }
}

export function missedCheckIns(logs: ReadonlyArray<{ dateLocal: string; asks: readonly CheckInAsk[] }>, nowMs: number): MissedCheckIn[] {
  const missed: MissedCheckIn[] = [];
  for (const log of logs) {
    for (const ask of log.asks) {
      const deadline = ask.expiresAtMs ?? ask.askedAtMs + MISSED_WITHOUT_EXPIRY_MS;
      if (ask.outcome === 'missed' || (ask.outcome === 'asked' && nowMs > deadline)) missed.push({ ...ask, dateLocal: log.dateLocal });
    }
  }
  return missed.sort((a, b) => b.askedAtMs - a.askedAtMs);
}

/** Today's and yesterday's missed asks of a user, from the log every window shares. */
export function readRecentMissedCheckIns(userId: string, nowMs: number, store: AskStore | null = defaultStore()): MissedCheckIn[] {
  const today = toDateKey(new Date(nowMs));
  const days = [today, addDaysToKey(today, -1)];
  return missedCheckIns(
    days.map((dateLocal) => ({ dateLocal, asks: readAskLog(userId, dateLocal, store) })),
    nowMs,
  );
}

export function isCheckInAsksKey(key: string | null, userId: string): boolean {
  return key === null || key.startsWith(asksPrefix(userId));
}

// ---- answers ----

/** The canonical check-in action of a widget action id, or null when it is not one. */
export function checkInAction(actionId: string): CheckInActionId | null {
  const id = LEGACY_ACTIONS[actionId] ?? actionId;
  return ACTIONS.includes(id) ? (id as CheckInActionId) : null;
}

export type CheckInResolution =
  | { kind: 'not-check-in' }
  | { kind: 'ignored'; reason: 'no-prompt' | 'stale' | 'expired'; action: CheckInActionId }
  | { kind: 'answered'; action: CheckInActionId; prompt: CheckInPrompt; outcome: 'noted' | 'skipped'; requestNote: boolean };

export function resolveCheckInAction(
  actionId: string,
  messageCheckInId: string | null,
  prompts: readonly CheckInPrompt[],
  nowMs: number,
): CheckInResolution {
  const action = checkInAction(actionId);
  if (!action) return { kind: 'not-check-in' };
  const prompt = (messageCheckInId ? prompts.find((p) => p.checkinId === messageCheckInId) : undefined) ?? prompts[prompts.length - 1];
  if (!prompt) return { kind: 'ignored', reason: 'no-prompt', action };
  if (messageCheckInId && messageCheckInId !== prompt.checkinId) return { kind: 'ignored', reason: 'stale', action };
  if (nowMs > prompt.expiresAtMs && action !== 'checkin-noted') return { kind: 'ignored', reason: 'expired', action };
  const noted = action === 'checkin-noted' || action === 'checkin-note';
  return { kind: 'answered', action, prompt, outcome: noted ? 'noted' : 'skipped', requestNote: action === 'checkin-note' };
}

/** What an answer or expiry of a message main no longer knows does to its log entry. */
export function orphanOutcome(report: { kind: 'action'; actionId: string } | { kind: 'expire' }): CheckInOutcome | null {
  if (report.kind === 'expire') return 'missed';
  const action = checkInAction(report.actionId);
  if (action === 'checkin-noted') return 'noted';
  if (action === 'checkin-skip' || action === 'checkin-switch' || action === 'checkin-yes') return 'skipped';
  return null;
}
