// The client's note: its notes field, edited in place.
import { useState } from 'react';
import * as db from '../../../services/localDb';
import type { ClientRecord } from '../../data/projectModel';
import { refreshCachedQueries } from '../../data/queryCache';

export const NOTE_FAILED = 'The note could not be saved';

export function ClientNoteCard({ client, say }: { client: ClientRecord; say: (text: string) => void }) {
  const [editing, setEditing] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [text, setText] = useState('');
  const stored = client.notes;

  const save = async () => {
    const next = text.trim();
    if (next === stored.trim() || saving) {
      if (!saving) setEditing(false);
      return;
    }
    setSaving(true);
    try {
      await db.setClientNotes(client.id, next || null);
      refreshCachedQueries('clients');
      setSaved(true);
      setEditing(false);
    } catch {
      say(NOTE_FAILED);
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="pp-card pp-note-card" aria-label="Client note">
      <header className="pp-card-head">
        <h2>Client note</h2>
        {!editing && (
          <button type="button" className="pp-link" onClick={() => (setText(stored), setEditing(true))}>
            {stored ? 'Edit' : 'Add note'}
          </button>
        )}
      </header>
      {editing ? (
        <div className="pp-note-editor">
          <textarea autoFocus aria-label="Client note" rows={4} maxLength={600} value={text} placeholder="Keep a small reminder here…" onChange={(event) => setText(event.target.value)} />
          <div className="pp-note-actions">
            <button type="button" className="nl-ghost" onClick={() => setEditing(false)}>Cancel</button>
            <button type="button" className="nl-primary" disabled={saving} onClick={() => void save()}>Save note</button>
          </div>
        </div>
      ) : (
        <p className={stored ? 'pp-note-text' : 'pp-note-text is-empty'}>{stored || 'How they like to work, who to contact…'}</p>
      )}
      <p className="pp-caption">{saved ? 'Saved with the client' : 'Kept with the client. It syncs when you are signed in.'}</p>
    </section>
  );
}
