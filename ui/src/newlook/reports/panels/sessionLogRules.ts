// The session log's search, sort and note texts, apart from the table that shows them.
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';

export type SessionSort = 'newest' | 'oldest' | 'duration';

export const SESSION_SORTS: ReadonlyArray<{ key: SessionSort; label: string }> = [
  { key: 'newest', label: 'Newest first' },
  { key: 'oldest', label: 'Oldest first' },
  { key: 'duration', label: 'Longest first' },
];

export const SESSION_LOG_PAGE = 6;

/** Records whose title, project name and date, joined by spaces, hold the search (case ignored). */
export function searchSessions(records: readonly SessionRecord[], search: string, projectName: (id: string) => string): SessionRecord[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...records];
  return records.filter((record) => `${record.title} ${projectName(record.projectId)} ${record.date}`.toLowerCase().includes(needle));
}

const startText = (record: SessionRecord) => record.date + record.start;

/** A stable sort: equal keys keep their order. */
export function sortSessions(records: readonly SessionRecord[], sort: SessionSort): SessionRecord[] {
  const list = [...records];
  if (sort === 'duration') return list.sort((a, b) => b.duration - a.duration);
  const direction = sort === 'oldest' ? 1 : -1;
  return list.sort((a, b) => {
    const x = startText(a);
    const y = startText(b);
    return x === y ? 0 : x < y ? -direction : direction;
  });
}

export const NO_NOTE_TEXT = 'No note added to this session.';
export const SAME_NOTE_TEXT = 'No other note on this session.';

/** The note line of an expanded row: a title taken from the note is not repeated. */
export function sessionNoteText(record: Pick<SessionRecord, 'note' | 'title'>): string {
  const note = record.note?.trim() ?? '';
  if (!note) return NO_NOTE_TEXT;
  return note === record.title.trim() ? SAME_NOTE_TEXT : note;
}
