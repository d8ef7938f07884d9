// One-shot requests from the main window to the dashboard (open a note, a check-in note).

export const INTENT_LIFETIME_MS = 120_000;

export interface CheckInNote {
  source: 'check_in';
  notedAt: string;
  dateLocal: string;
  projectId: string;
  timeEntryId: string;
}

export interface DashboardIntent {
  id: string;
  kind: 'note' | 'checkin-note';
  page: string;
  expiresAt: number;
  note?: CheckInNote;
}

function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

export function makeNoteIntent(now: number = Date.now()): DashboardIntent {
  return { id: `note-${now.toString(36)}-${randomBase36(6)}`, kind: 'note', page: 'calendar', expiresAt: now + INTENT_LIFETIME_MS };
}

export function makeCheckInNoteIntent(
  checkInId: string,
  note: { notedAt: string; dateLocal: string; projectId?: string | null; timeEntryId?: string | null },
  now: number = Date.now(),
): DashboardIntent {
  return {
    id: checkInId,
    kind: 'checkin-note',
    page: 'workbook',
    expiresAt: now + INTENT_LIFETIME_MS,
    note: {
      source: 'check_in',
      notedAt: note.notedAt,
      dateLocal: note.dateLocal,
      projectId: note.projectId ?? '',
      timeEntryId: note.timeEntryId ?? '',
    },
  };
}

export function isValidIntent(value: unknown, now: number, handled: ReadonlySet<string> = new Set()): value is DashboardIntent {
  if (!value || typeof value !== 'object') return false;
  const intent = value as Partial<DashboardIntent>;
  if (typeof intent.id !== 'string' || intent.id === '' || handled.has(intent.id)) return false;
  if (typeof intent.expiresAt !== 'number' || !(intent.expiresAt > now)) return false;
  if (intent.kind === 'note') return true;
  return intent.kind === 'checkin-note' && Boolean(intent.note) && typeof intent.note === 'object';
}
