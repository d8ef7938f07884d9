// The one open note editor: a time and a body, saved with Enter or "Save", closed with Escape.
import { useEffect, useRef } from 'react';

export const NOTE_BODY_LIMIT = 2000;

export interface NoteComposerState {
  mode: 'add' | 'edit';
  noteId?: string;
  time: string;
  initialTime: string;
  body: string;
  saving: boolean;
  error: string;
}

export const canSave = (composer: NoteComposerState) => composer.body.trim() !== '' && !composer.saving;

interface NoteComposerProps {
  composer: NoteComposerState;
  onChange: (change: Partial<Pick<NoteComposerState, 'time' | 'body'>>) => void;
  onSave: () => void;
  onCancel: () => void;
}

export function NoteComposer({ composer, onChange, onSave, onCancel }: NoteComposerProps) {
  const bodyInput = useRef<HTMLInputElement>(null);
  useEffect(() => {
    bodyInput.current?.focus();
  }, []);
  const keys = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (canSave(composer)) onSave();
    }
  };
  return (
    <form
      className="wb-composer"
      aria-label={composer.mode === 'add' ? 'New note' : 'Edit note'}
      onSubmit={(event) => {
        event.preventDefault();
        if (canSave(composer)) onSave();
      }}
      onKeyDown={keys}
    >
      <input
        type="time"
        aria-label="Note time"
        step={60}
        value={composer.time}
        onChange={(event) => onChange({ time: event.target.value })}
      />
      <input
        ref={bodyInput}
        type="text"
        aria-label="Note"
        placeholder="What did you just do?"
        maxLength={NOTE_BODY_LIMIT}
        value={composer.body}
        onChange={(event) => onChange({ body: event.target.value })}
      />
      <button type="submit" className="nl-primary" disabled={!canSave(composer)}>
        {composer.saving ? 'Saving…' : 'Save'}
      </button>
      <button type="button" className="nl-ghost" onClick={onCancel}>
        Cancel
      </button>
      {composer.error && (
        <p className="wb-error" role="alert">
          {composer.error}
        </p>
      )}
    </form>
  );
}
