// The check-in form's rules: what its primary button says, when a draft has gone stale, when the
// person counts as composing, what a save stores and the chip it leaves.
import { formatClockTextRange, formatHHMM, formatTimeOfDay } from '../../services/dateKeys';
import type { WorkbookNoteInput } from '../../services/localDb';
import { makeChip, type StatusChip } from '../panels/panelRules';

export const CHECK_IN_MAX = 140;
export const DRAFT_STALE_MS = 45_000;
export const CHECK_IN_PLACEHOLDER = 'A few words on what got done';
export const NOT_SAVED_TEXT = 'Not saved. Try again.';
export const NOT_SAVED_LOG = '[WIDGET] check-in note not saved';
export const TRIED_TEXT = 'Tried it: nothing was pinned.';

export interface CheckInLink {
  sinceMs: number | null;
  entryId: string | null;
  projectId: string | null;
}

/** The message's `checkIn`, read defensively: it comes from another page. */
export function readCheckInLink(value: unknown): CheckInLink | null {
  if (!value || typeof value !== 'object') return null;
  const raw = value as Record<string, unknown>;
  const id = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);
  return {
    sinceMs: typeof raw.sinceMs === 'number' && Number.isFinite(raw.sinceMs) ? raw.sinceMs : null,
    entryId: id(raw.entryId),
    projectId: id(raw.projectId),
  };
}

export const capDraft = (text: string) => [...text].slice(0, CHECK_IN_MAX).join('');

export type PrimaryButton =
  | { kind: 'same'; label: 'Same as before'; accessibleLabel: string; disabled: boolean }
  | { kind: 'pin'; label: 'Pin note'; accessibleLabel: 'Pin note'; disabled: boolean };

export function primaryButton(draft: string, previous: string | null, saving: boolean): PrimaryButton {
  if (draft.trim() === '' && previous) {
    return { kind: 'same', label: 'Same as before', accessibleLabel: `Same as before: ${previous}`, disabled: saving };
  }
  return { kind: 'pin', label: 'Pin note', accessibleLabel: 'Pin note', disabled: saving || draft.trim() === '' };
}

export interface DraftActivity {
  draft: string;
  focused: boolean;
  pointerOver: boolean;
  /** The last typing, focus or pointer over the card. */
  lastTouchMs: number;
  nowMs: number;
}

/** A draft goes stale 45 s after the last typing, focus or pointer over the card. */
export function draftStale(a: DraftActivity): boolean {
  if (a.draft.trim() === '' || a.focused || a.pointerOver) return false;
  return a.nowMs - a.lastTouchMs >= DRAFT_STALE_MS;
}

/** Composing: the input has focus, or a draft that has not gone stale. */
export function composing(a: DraftActivity): boolean {
  return a.focused || (a.draft.trim() !== '' && !draftStale(a));
}

export interface SaveContext {
  arrivalMs: number;
  link: CheckInLink | null;
  runningEntryId: string | null;
  activeProjectId: string | null;
  tracking: boolean;
}

export function checkInNote(body: string, c: SaveContext): WorkbookNoteInput {
  return {
    body,
    source: 'check_in',
    noteTime: new Date(c.arrivalMs).toISOString(),
    timeEntryId: c.link?.entryId ?? c.runningEntryId,
    projectId: c.link?.projectId ?? (c.tracking ? c.activeProjectId : null),
  };
}

export function pinnedCheckInChip(now: number, link: CheckInLink | null, arrivalMs: number, timeFormat: unknown): StatusChip {
  const since = link?.sinceMs ?? null;
  const text = since !== null && since < arrivalMs
    ? `Pinned to ${formatClockTextRange(formatHHMM(since), formatHHMM(arrivalMs), timeFormat)}.`
    : `Pinned at ${formatTimeOfDay(arrivalMs, timeFormat)}.`;
  return makeChip(now, 'pin', 'accent', text, 8000);
}

export const triedChip = (now: number) => makeChip(now, 'pin', 'accent', TRIED_TEXT, 6000);
