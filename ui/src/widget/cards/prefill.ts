// A check-in's previous answer: the latest check-in note of the arrival's day written before it,
// on the message's entry or project when there is one, else any.
import { formatDateKey } from '../../services/dateKeys';
import type { WorkbookNote } from '../../services/localDb';

export interface PrefillTarget {
  arrivalMs: number;
  entryId: string | null;
  projectId: string | null;
}

type NoteLike = Pick<WorkbookNote, 'body' | 'source' | 'noteTime' | 'timeEntryId' | 'projectId'>;

export function previousAnswer(notes: readonly NoteLike[], target: PrefillTarget): string | null {
  const before = notes
    .map((note) => ({ note, at: Date.parse(note.noteTime) }))
    .filter(({ note, at }) => note.source === 'check_in' && typeof note.body === 'string' && note.body.trim() !== '' && Number.isFinite(at) && at < target.arrivalMs)
    .sort((a, b) => b.at - a.at);
  const tied = before.find(
    ({ note }) => (target.entryId !== null && note.timeEntryId === target.entryId) || (target.projectId !== null && note.projectId === target.projectId),
  );
  return (tied ?? before[0])?.note.body ?? null;
}

export const PREFILL_FAILED_LOG = '[WIDGET] check-in notes not read';

/** Reads the arrival's day and picks; a failed read prints and leaves no prefill. */
export async function readPreviousAnswer(
  read: (startDate: string, endDate: string) => Promise<NoteLike[]>,
  target: PrefillTarget,
): Promise<string | null> {
  const day = formatDateKey(target.arrivalMs);
  try {
    return previousAnswer(await read(day, day), target);
  } catch (error) {
    console.warn(PREFILL_FAILED_LOG, error);
    return null;
  }
}
