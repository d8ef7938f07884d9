// The dialog that creates or edits a client: name, contact, e-mail, default rate and notes.
import { useState } from 'react';
import * as db from '../../../services/localDb';
import type { ClientRecord } from '../../data/projectModel';
import { EditorDialog } from '../kit/EditorDialog';
import { failureText } from '../kit/failureText';
import { RATE_INPUT_LENGTH, currencySymbol, parseAmount, prefillText, sanitizeAmountInput } from '../ProjectEditor/editorRules';

export const CLIENT_TEXTS = {
  nameMissing: 'Give the client a name.',
  nameHint: 'Shown on the Clients tab and in the project pickers.',
  saveFailed: 'The client could not be saved.',
  privacy: 'Only you can see your clients.',
} as const;

export interface ClientEditorProps {
  client?: ClientRecord | null;
  currency: string;
  onClose: () => void;
  onSaved: (saved: { id: string; name: string }) => void;
}

const orNull = (text: string): string | null => (text.trim() ? text.trim() : null);

/** The default rate a rate text saves: a positive amount, else none. */
export function defaultRateOf(text: string): number | null {
  const amount = parseAmount(text);
  return Number.isFinite(amount) && amount > 0 ? amount : null;
}

export function ClientEditor({ client, currency, onClose, onSaved }: ClientEditorProps) {
  const [name, setName] = useState(client?.name ?? '');
  const [contact, setContact] = useState(client?.contact ?? '');
  const [email, setEmail] = useState(client?.email ?? '');
  const [notes, setNotes] = useState(client?.notes ?? '');
  const [rateText, setRateText] = useState(prefillText(client?.rate ?? 0));
  const [submitted, setSubmitted] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const save = async (close: () => void) => {
    const trimmed = name.trim();
    if (!trimmed) {
      setSubmitted(true);
      return;
    }
    if (saving) return;
    setSaving(true);
    setError(null);
    const request: db.ClientInput = {
      name: trimmed,
      contact_name: orNull(contact),
      email: orNull(email),
      notes: orNull(notes),
      default_rate: defaultRateOf(rateText),
    };
    try {
      const saved = client ? await db.updateClient(client.id, request) : await db.createClient(request);
      onSaved({ id: saved.id || client?.id || '', name: saved.name || trimmed });
      close();
    } catch (failure) {
      setSaving(false);
      setError(failureText(failure, CLIENT_TEXTS.saveFailed));
    }
  };

  const missing = submitted && !name.trim();
  return (
    <EditorDialog
      eyebrow={client?.name || 'Your clients'}
      title={client ? 'Edit client' : 'New client'}
      note={error ?? CLIENT_TEXTS.privacy}
      saveLabel={client ? 'Save changes' : 'Create client'}
      saving={saving}
      onSave={save}
      onClose={onClose}
    >
      <label className="pp-field">
        <span className="pp-label">Name</span>
        <input autoFocus type="text" value={name} maxLength={48} placeholder="Northwind Studio" aria-invalid={missing || undefined} onChange={(event) => setName(event.target.value)} />
        <span className={missing ? 'pp-hint is-error' : 'pp-hint'}>{missing ? CLIENT_TEXTS.nameMissing : CLIENT_TEXTS.nameHint}</span>
      </label>
      <div className="pp-field-pair">
        <label className="pp-field">
          <span className="pp-label">Contact</span>
          <input type="text" value={contact} maxLength={48} placeholder="Full name" onChange={(event) => setContact(event.target.value)} />
        </label>
        <label className="pp-field">
          <span className="pp-label">Email</span>
          <input type="email" value={email} maxLength={64} placeholder="billing@example.com" onChange={(event) => setEmail(event.target.value)} />
        </label>
      </div>
      <div className="pp-field-pair">
        <label className="pp-field">
          <span className="pp-label">Default rate</span>
          <span className="pp-amount">
            <span className="pp-amount-sign">{currencySymbol(currency)}</span>
            <input type="text" inputMode="decimal" value={rateText} placeholder="85.00" onChange={(event) => setRateText(sanitizeAmountInput(event.target.value, RATE_INPUT_LENGTH))} />
            <span className="pp-amount-unit">/ hr</span>
          </span>
          <span className="pp-hint">New projects for this client start at this rate.</span>
        </label>
        <div className="pp-field">
          <span className="pp-label">Currency</span>
          <span className="pp-readonly">{currency}<span className="pp-muted"> · One for your workspace</span></span>
        </div>
      </div>
      <label className="pp-field">
        <span className="pp-label">Notes</span>
        <textarea rows={2} value={notes} maxLength={600} placeholder="Who receives invoices, how they like to work…" onChange={(event) => setNotes(event.target.value)} />
      </label>
    </EditorDialog>
  );
}
