// A bug report or an idea for the board. The draft outlives the dialog while the window is open.
import { useEffect, useRef, useState } from 'react';
import { openExternalUrl } from '../../platform';
import { buildConfig } from '../../services/buildConfig';
import {
  buildFeedbackPayload,
  FEEDBACK_SENT_TEXT,
  FEEDBACK_TITLE_MAX,
  submitFeedback,
  validateFeedback,
  type FeedbackField,
  type FeedbackInput,
  type FeedbackKind,
} from '../../services/feedback';

let draft: FeedbackInput | null = null;

/** Tests start without a remembered draft. */
export function resetFeedbackDraft(): void {
  draft = null;
}

function firstDraft(name: string, email: string): FeedbackInput {
  return { kind: 'bug', title: '', body: '', name: name === 'Zendaro User' ? '' : name, email };
}

export interface FeedbackFormProps {
  platform: string;
  platformName: string;
  version: string;
  accountName: string;
  accountEmail: string;
  submit?: typeof submitFeedback;
  /** The public board; without one "Open the board" is not shown. */
  boardUrl?: string;
}

export function FeedbackForm({ platform, platformName, version, accountName, accountEmail, submit = submitFeedback, boardUrl = buildConfig.feedbackBoardUrl ?? '' }: FeedbackFormProps) {
  const [input, setInput] = useState<FeedbackInput>(() => (draft ??= firstDraft(accountName, accountEmail)));
  const [invalid, setInvalid] = useState<FeedbackField | null>(null);
  const [status, setStatus] = useState<{ text: string; sent: boolean } | null>(null);
  const [sending, setSending] = useState(false);
  const fields = useRef(new Map<FeedbackField, HTMLInputElement | HTMLTextAreaElement>());
  // An answer that lands after the dialog closed must not clear the kept draft.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const edit = (patch: Partial<FeedbackInput>) => {
    const next = { ...input, ...patch };
    draft = next;
    setInput(next);
    setInvalid(null);
    if (status && !status.sent) setStatus(null);
  };
  const bind = (field: FeedbackField) => ({
    ref: (node: HTMLInputElement | HTMLTextAreaElement | null) => {
      if (node) fields.current.set(field, node);
    },
    'aria-invalid': invalid === field || undefined,
    value: input[field],
    onChange: (event: { target: { value: string } }) => edit({ [field]: event.target.value }),
  });

  const send = async () => {
    if (sending) return;
    const check = validateFeedback(input);
    if (!check.ok) {
      setInvalid(check.field);
      setStatus({ text: check.message, sent: false });
      fields.current.get(check.field)?.focus();
      return;
    }
    setSending(true);
    const result = await submit(buildFeedbackPayload(input, { platform, appVersion: version, osLabel: platformName }));
    if (!shown.current) return;
    setSending(false);
    if (result.ok) {
      const next = { ...input, title: '', body: '' };
      draft = next;
      setInput(next);
      setStatus({ text: FEEDBACK_SENT_TEXT, sent: true });
    } else {
      setStatus({ text: result.message, sent: false });
    }
  };

  const bug = input.kind === 'bug';
  return (
    <form
      className="prefs-feedback"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <div className="prefs-segmented" role="radiogroup" aria-label="What kind of feedback">
        {(['bug', 'idea'] as FeedbackKind[]).map((kind) => (
          <button
            key={kind}
            type="button"
            role="radio"
            aria-checked={input.kind === kind}
            className={input.kind === kind ? 'is-active' : undefined}
            onClick={() => edit({ kind })}
          >
            {kind === 'bug' ? 'Bug' : 'Idea'}
          </button>
        ))}
      </div>
      <label>
        <span>Title</span>
        <input
          {...bind('title')}
          maxLength={FEEDBACK_TITLE_MAX}
          placeholder={bug ? 'What went wrong, in one line' : 'What would you like Zendaro to do'}
        />
      </label>
      <label>
        <span>Description</span>
        <textarea
          {...bind('body')}
          rows={5}
          placeholder={bug ? 'What happened, what you expected, and what you were doing just before' : 'What it would let you do'}
        />
      </label>
      <div className="prefs-feedback-pair">
        <label>
          <span>Name</span>
          <input {...bind('name')} />
        </label>
        <label>
          <span>Email</span>
          <input {...bind('email')} type="email" />
        </label>
      </div>
      <p className="prefs-caption">
        Attached automatically: Zendaro {version} · {platformName}. Your name shows on the board; your email stays with the moderators.
      </p>
      <div className="prefs-feedback-actions">
        <span className="prefs-feedback-status" role="status">
          {status?.text}
        </span>
        {boardUrl.trim() !== '' && (
          <button type="button" className="prefs-button" onClick={() => void openExternalUrl(boardUrl).catch(() => undefined)}>
            Open the board
          </button>
        )}
        <button type="submit" className="prefs-button is-primary" disabled={sending}>
          {sending ? 'Sending…' : bug ? 'Report bug' : 'Send idea'}
        </button>
      </div>
    </form>
  );
}
