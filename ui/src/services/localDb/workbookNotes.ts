// Workbook notes: the day journal's notes, kept on this device.
import { invoke } from '../../platform';
import { USER_ID, announce, type Row } from './rows';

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
