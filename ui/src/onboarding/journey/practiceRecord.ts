// The practice session's saved record: the time entry it owns and the seconds it carried.
import { MAX_PRACTICE_SECONDS } from '../model/answers';
import { parseSavedValue } from '../model/snapshot';
import { isRecord } from '../model/text';

export interface PracticeRecord {
  entryId: string | null;
  seconds: number;
}

/** Whole seconds within 0..86400; anything else is 0. */
export function boundedPracticeSeconds(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) return 0;
  return Math.min(MAX_PRACTICE_SECONDS, Math.round(value));
}

export function readPracticeRecord(stored: unknown): PracticeRecord {
  // Text that does not parse as JSON is taken as it is: an entry id saved on its own.
  const parsed = typeof stored === 'string' ? (parseSavedValue(stored) ?? stored) : stored;
  if (typeof parsed === 'string') return { entryId: parsed.trim() === '' ? null : parsed.trim(), seconds: 0 };
  if (!isRecord(parsed)) return { entryId: null, seconds: 0 };
  const entryId = typeof parsed.entryId === 'string' && parsed.entryId.trim() !== '' ? parsed.entryId : null;
  return { entryId, seconds: boundedPracticeSeconds(parsed.seconds) };
}
