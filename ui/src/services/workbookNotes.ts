// The workbook's notes as front-end records: create and update answer the stored note, mapped.
// The localDb wrappers announce "workbook-notes" only after the command succeeded (a delete only
// when a row was removed).
import * as db from './localDb';

export type { WorkbookNote } from './localDb';
export { getWorkbookNotesRange, deleteWorkbookNote } from './localDb';

export interface NewWorkbookNote {
  body: string;
  noteTime?: string | null;
  source?: 'check_in' | 'manual';
  timeEntryId?: string | null;
  projectId?: string | null;
}

export async function createWorkbookNote(note: NewWorkbookNote): Promise<db.WorkbookNote> {
  const row = await db.createWorkbookNote({
    body: note.body,
    noteTime: note.noteTime ?? null,
    source: note.source ?? 'manual',
    timeEntryId: note.timeEntryId ?? null,
    projectId: note.projectId ?? null,
  });
  return db.toWorkbookNote(row);
}

export async function updateWorkbookNote(edit: db.WorkbookNoteEdit): Promise<db.WorkbookNote> {
  return db.toWorkbookNote(await db.updateWorkbookNote(edit));
}
