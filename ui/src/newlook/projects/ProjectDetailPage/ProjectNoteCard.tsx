// The project's note: its newest display note, edited in place or written as a new manual note.
import { useState } from 'react';
import type { NoteItem } from '../../data/loaders';
import type { ProjectRecord } from '../../data/projectModel';
import { refreshCachedQueries } from '../../data/queryCache';
import { createWorkbookNote, updateWorkbookNote } from '../../../services/workbookNotes';
import { dayLabel } from '../kit/pageText';

export const PROJECT_NOTE_FAILED = 'The note could not be saved';

export function projectNote(notes: readonly NoteItem[], project: Pick<ProjectRecord, 'id' | 'real'>): NoteItem | null {
  // Newest first, as the notes arrive.
  return notes.find((note) => (project.real ? note.projectId === project.id : !note.projectId) && note.text.trim() !== '') ?? null;
}

export function ProjectNoteCard({ project, notes, say }: { project: ProjectRecord; notes: readonly NoteItem[]; say: (text: string) => void }) {
  const note = projectNote(notes, project);
  const [editing, setEditing] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [text, setText] = useState('');

  const save = async () => {
    const body = text.trim();
    if (saving) return;
    if (!body || body === note?.text.trim()) {
      setEditing(false);
      return;
    }
    setSaving(true);
    try {
      if (note) {
        await updateWorkbookNote({ id: note.id, body, noteTime: note.noteTime, timeEntryId: note.timeEntryId ?? null, projectId: note.projectId ?? null });
      } else {
        await createWorkbookNote({ body, source: 'manual', projectId: project.real ? project.id : null });
      }
      refreshCachedQueries('notes:');
      setSaved(true);
      setEditing(false);
    } catch {
      say(PROJECT_NOTE_FAILED);
    } finally {
      setSaving(false);
    }
  };

  const caption = saved ? 'Saved to your notes' : note ? `Your latest note on it · ${dayLabel(note.date)}` : 'Saved with your notes, on this device';
  return (
    <section className="pp-card pp-note-card" aria-label="Project note">
      <header className="pp-card-head">
        <h2>Project note</h2>
        {!editing && (
          <button type="button" className="pp-link" onClick={() => (setText(note?.text ?? ''), setEditing(true))}>
            {note ? 'Edit' : 'Add note'}
          </button>
        )}
      </header>
      {editing ? (
        <div className="pp-note-editor">
          <textarea autoFocus aria-label="Project note" rows={4} maxLength={600} value={text} placeholder="Keep a small reminder here…" onChange={(event) => setText(event.target.value)} />
          <div className="pp-note-actions">
            <button type="button" className="nl-ghost" onClick={() => setEditing(false)}>Cancel</button>
            <button type="button" className="nl-primary" disabled={saving} onClick={() => void save()}>Save note</button>
          </div>
        </div>
      ) : (
        <p className={note ? 'pp-note-text' : 'pp-note-text is-empty'}>{note?.text ?? 'A brief, a reminder, or a thought for later.'}</p>
      )}
      <p className="pp-caption">{caption}</p>
    </section>
  );
}
