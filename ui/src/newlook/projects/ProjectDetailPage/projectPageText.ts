// The project page's dialog and menu texts, from the project's all-time seconds.
import { formatMinutesShort } from '../../data/rangeAggregates';

export const COUNTING = 'Counting its hours…';
export const STOP_FIRST = 'Stop or switch first';

const allTime = (seconds: number) => formatMinutesShort(seconds / 60);

/** null seconds: the all-time totals are still loading. */
export function archiveDialogText(seconds: number | null): string {
  if (seconds === null) return COUNTING;
  if (seconds > 0) {
    return `It has ${allTime(seconds)} tracked. Archiving hides it from pickers and keeps every record, so reports keep their hours. You can restore it any time.`;
  }
  return 'It has no tracked time. Archiving hides it from pickers; you can restore it any time.';
}

export function deleteDialogText(seconds: number | null, archived: boolean): string {
  if (seconds === null) return COUNTING;
  if (seconds > 0) {
    const text = `Its ${allTime(seconds)} stay in your totals as Unassigned and stop counting as billable. This cannot be undone.`;
    return archived ? text : `${text} Archiving keeps the project and every hour on it.`;
  }
  return 'It has no tracked time, so nothing else changes. This cannot be undone.';
}

export function deletedText(name: string, movedSeconds: number): string {
  return movedSeconds > 0 ? `${name} deleted. ${allTime(movedSeconds)} moved to Unassigned.` : `${name} deleted.`;
}

/** The store's refusal while a project is tracked is recognised by this part of its text. */
export const isTrackedRefusal = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure)).includes('Stop or switch');

export const exportedText = (n: number) => (n === 1 ? '1 session exported' : `${n} sessions exported`);
