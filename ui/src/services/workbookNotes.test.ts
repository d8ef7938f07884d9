// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { resetBridge } from '../platform';
import { createWorkbookNote, deleteWorkbookNote, updateWorkbookNote } from './workbookNotes';

afterEach(() => resetBridge());

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

const stored = {
  id: 'n1', user_id: 'u1', note_time: '2025-03-04T09:20:00Z', date_local: '2025-03-04', body: 'Brief',
  source: 'manual', time_entry_id: '', project_id: 'p1', created_at: 'c', updated_at: 'u',
};

function hostWith(name: string, answer: (args: Record<string, unknown>) => unknown) {
  const host = new FakeHost();
  const calls: Record<string, unknown>[] = [];
  host.commands.set(name, (args) => {
    calls.push(args);
    return answer(args);
  });
  host.listening.set('zendaro:data-changed', 1);
  const kinds = () => host.emitted('zendaro:data-changed').map((m) => (m.payload as { kind: string }).kind);
  return { calls, kinds };
}

describe('workbook notes', () => {
  it('creates a manual note by default, sending nulls for what is absent, and announces it', async () => {
    const { calls, kinds } = hostWith('create_workbook_note_local', () => stored);
    const note = await createWorkbookNote({ body: 'Brief', projectId: 'p1' });
    expect(calls).toEqual([{ userId: null, body: 'Brief', noteTime: null, source: 'manual', timeEntryId: null, projectId: 'p1' }]);
    expect(note).toEqual({
      id: 'n1', userId: 'u1', noteTime: '2025-03-04T09:20:00Z', dateLocal: '2025-03-04', body: 'Brief',
      source: 'manual', projectId: 'p1', createdAt: 'c', updatedAt: 'u',
    });
    await flush();
    expect(kinds()).toEqual(['workbook-notes']);
  });

  it('keeps a check-in source and the given time and entry', async () => {
    const { calls } = hostWith('create_workbook_note_local', () => ({ ...stored, source: 'check_in', time_entry_id: 'e1' }));
    const note = await createWorkbookNote({ body: 'x', source: 'check_in', noteTime: '2025-03-04T10:00:00Z', timeEntryId: 'e1' });
    expect(calls[0]).toMatchObject({ source: 'check_in', noteTime: '2025-03-04T10:00:00Z', timeEntryId: 'e1', projectId: null });
    expect(note).toMatchObject({ source: 'check_in', timeEntryId: 'e1' });
  });

  it('updates a note with its time, entry and project, and announces it', async () => {
    const { calls, kinds } = hostWith('update_workbook_note_local', () => ({ ...stored, body: 'Second' }));
    const note = await updateWorkbookNote({ id: 'n1', body: 'Second', noteTime: '2025-03-04T09:20:00Z', projectId: 'p1' });
    expect(calls).toEqual([{ userId: null, id: 'n1', body: 'Second', noteTime: '2025-03-04T09:20:00Z', timeEntryId: null, projectId: 'p1' }]);
    expect(note.body).toBe('Second');
    await flush();
    expect(kinds()).toEqual(['workbook-notes']);
  });

  it.each([
    ['create_workbook_note_local', () => createWorkbookNote({ body: 'x' })],
    ['update_workbook_note_local', () => updateWorkbookNote({ id: 'gone', body: 'x' })],
  ])('a failing %s rejects with its text and announces nothing', async (name, run) => {
    const { kinds } = hostWith(name, () => {
      throw new Error('Note not found');
    });
    await expect(run()).rejects.toThrow('Note not found');
    await flush();
    expect(kinds()).toEqual([]);
  });

  it.each([
    [true, ['workbook-notes']],
    [false, []],
  ])('a delete answered %s announces %j', async (answer, expected) => {
    const { calls, kinds } = hostWith('delete_workbook_note_local', () => answer);
    await expect(deleteWorkbookNote('n1')).resolves.toBe(answer);
    expect(calls).toEqual([{ userId: null, id: 'n1' }]);
    await flush();
    expect(kinds()).toEqual(expected);
  });

  it('a failing delete rejects and announces nothing', async () => {
    const { kinds } = hostWith('delete_workbook_note_local', () => {
      throw new Error('disk I/O error');
    });
    await expect(deleteWorkbookNote('n1')).rejects.toThrow('disk I/O error');
    await flush();
    expect(kinds()).toEqual([]);
  });
});
