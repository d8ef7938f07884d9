// Workbook notes: the day journal's notes as the range read answers them.
import { invoke } from '../../platform';
import { USER_ID, announce, rows, text, optText, type Row } from './rows';

export interface WorkbookNote {
  id: string;
  userId: string;
  noteTime: string;
  dateLocal: string;
  body: string;
  source: 'check_in' | 'manual';
  timeEntryId?: string;
  projectId?: string;
  createdAt: string;
  updatedAt: string;
}

export function toWorkbookNote(row: Row): WorkbookNote {
  const note: WorkbookNote = {
    id: text(row.id),
    userId: text(row.user_id),
    noteTime: text(row.note_time),
    dateLocal: text(row.date_local),
    body: text(row.body),
    source: row.source === 'check_in' ? 'check_in' : 'manual',
    createdAt: text(row.created_at),
    updatedAt: text(row.updated_at),
  };
  const timeEntryId = optText(row.time_entry_id);
  const projectId = optText(row.project_id);
  if (timeEntryId) note.timeEntryId = timeEntryId;
  if (projectId) note.projectId = projectId;
  return note;
}

export async function getWorkbookNotesRange(startDate: string, endDate: string): Promise<WorkbookNote[]> {
  return rows(await invoke('get_workbook_notes_range_local', { userId: USER_ID, startDate, endDate })).map(toWorkbookNote);
}

export interface WorkbookNoteInput {
  body: string;
  noteTime?: string | null;
  source: 'check_in' | 'manual';
  timeEntryId?: string | null;
  projectId?: string | null;
}

export async function createWorkbookNote(input: WorkbookNoteInput): Promise<Row> {
  const row = await invoke<Row>('create_workbook_note_local', {
    userId: USER_ID,
    body: input.body,
    noteTime: input.noteTime ?? null,
    source: input.source,
    timeEntryId: input.timeEntryId ?? null,
    projectId: input.projectId ?? null,
  });
  await announce('workbook-notes');
  return row;
}

export interface WorkbookNoteEdit {
  id: string;
  body: string;
  noteTime?: string | null;
  timeEntryId?: string | null;
  projectId?: string | null;
}

export async function updateWorkbookNote(edit: WorkbookNoteEdit): Promise<Row> {
  const row = await invoke<Row>('update_workbook_note_local', {
    userId: USER_ID,
    id: edit.id,
    body: edit.body,
    noteTime: edit.noteTime ?? null,
    timeEntryId: edit.timeEntryId ?? null,
    projectId: edit.projectId ?? null,
  });
  await announce('workbook-notes');
  return row;
}

/** True when the store removed a row; only then is the change announced. */
export async function deleteWorkbookNote(id: string): Promise<boolean> {
  const removed = (await invoke<unknown>('delete_workbook_note_local', { userId: USER_ID, id })) === true;
  if (removed) await announce('workbook-notes');
  return removed;
}
