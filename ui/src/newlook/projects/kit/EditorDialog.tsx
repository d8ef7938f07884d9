// The frame of the projects pages' editors: a medium dialog whose footer holds Cancel and the
// save button, over the editor's form; Enter in a text field saves as the button does.
import type { ReactNode } from 'react';
import { PageDialog } from './PageDialog';

export interface EditorDialogProps {
  eyebrow: ReactNode;
  title: ReactNode;
  /** The footer's text: the last save's error, else the privacy line. */
  note: ReactNode;
  saveLabel: string;
  saving: boolean;
  /** Gets the dialog's close function, to call once the record is saved. */
  onSave: (close: () => void) => Promise<void>;
  onClose: () => void;
  children: ReactNode;
}

export function EditorDialog({ eyebrow, title, note, saveLabel, saving, onSave, onClose, children }: EditorDialogProps) {
  return (
    <PageDialog
      size="medium"
      eyebrow={eyebrow}
      title={title}
      footerNote={note}
      onClose={onClose}
      onSubmit={(close) => void onSave(close)}
      className="pp-editor"
      actions={(close) => (
        <>
          <button type="button" className="nl-ghost" onClick={close}>Cancel</button>
          <button type="button" className="nl-primary" disabled={saving} onClick={() => void onSave(close)}>
            {saveLabel}
          </button>
        </>
      )}
    >
      <div className="pp-form">{children}</div>
    </PageDialog>
  );
}
