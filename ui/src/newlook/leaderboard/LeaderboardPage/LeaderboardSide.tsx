// The side column's two cards: the join (or rename) form and the joined person's entry card.
import { ShieldCheck } from 'lucide-react';
import { useId, useState, type RefObject } from 'react';
import { LEADERBOARD_DAY_CAP_MINUTES, LEADERBOARD_HIDDEN_TEXTS, LEADERBOARD_NAME_MAX, leaderboardNameProblem, type LeaderboardMe } from '../../../services/leaderboard';
import { CountryPicker } from './CountryPicker';

const CAP_HOURS = LEADERBOARD_DAY_CAP_MINUTES / 60;
// Room to paste a name with extra spaces, which normalising removes.
export const NAME_INPUT_MAX = LEADERBOARD_NAME_MAX * 2 + 8;

export interface JoinFormProps {
  editing: boolean;
  initialName: string;
  initialCountry: string;
  busy: boolean;
  serverProblem: string;
  nameRef: RefObject<HTMLInputElement | null>;
  onSubmit: (name: string, country: string) => void;
  onCancel: () => void;
  onEdited: () => void;
}

export function JoinForm({ editing, initialName, initialCountry, busy, serverProblem, nameRef, onSubmit, onCancel, onEdited }: JoinFormProps) {
  const [name, setName] = useState(initialName);
  const [country, setCountry] = useState(initialCountry);
  const [touched, setTouched] = useState(false);
  const problem = leaderboardNameProblem(name);
  const shown = touched && name.trim() !== '' && problem ? problem : serverProblem;
  const nameId = useId();
  const problemId = useId();
  return (
    <form
      className="lb-card lb-join"
      aria-label={editing ? 'Change how you appear' : 'Join the leaderboard'}
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        setTouched(true);
        if (busy || problem) return;
        onSubmit(name, country);
      }}
    >
      <h2>{editing ? 'Change how you appear' : 'Join the leaderboard'}</h2>
      <p className="lb-sub">{editing ? 'Your place and your hours stay.' : 'Personal, and off until you join.'}</p>
      {editing ? null : (
        <>
          <p className="lb-small">
            Only a display name, your country if you choose, and one weekly number appear on the board: your active hours, capped at {CAP_HOURS} hours a day.
          </p>
          <p className="lb-small lb-shield">
            <ShieldCheck size={14} aria-hidden="true" />
            <span>Never published: projects, apps, window titles or notes.</span>
          </p>
        </>
      )}
      <label className="lb-field" htmlFor={nameId}>
        Display name
      </label>
      <input
        id={nameId}
        ref={nameRef}
        className="lb-input"
        placeholder="A name or a pseudonym"
        maxLength={NAME_INPUT_MAX}
        autoComplete="off"
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        value={name}
        aria-invalid={shown ? true : undefined}
        aria-describedby={shown ? problemId : undefined}
        onChange={(event) => {
          setName(event.target.value);
          onEdited();
        }}
        onBlur={() => setTouched(true)}
      />
      {shown ? (
        <p className="lb-problem" id={problemId} role="alert">
          {shown}
        </p>
      ) : null}
      <span className="lb-field">Country</span>
      <CountryPicker value={country} onChange={setCountry} disabled={busy} />
      <p className="lb-small">
        {editing ? 'You can change your name once a day.' : "Any name works; it doesn't have to be your real one."} Leave any time and your entry is removed.
      </p>
      <div className="lb-actions">
        {editing ? (
          <button type="button" className="lb-button" onClick={onCancel}>
            Cancel
          </button>
        ) : null}
        <button type="submit" className="lb-button is-primary" disabled={busy || Boolean(problem)}>
          {busy ? (editing ? 'Saving…' : 'Joining…') : editing ? 'Save' : 'Join the leaderboard'}
        </button>
      </div>
    </form>
  );
}

export interface EntryCardProps {
  me: LeaderboardMe;
  countryName: string;
  busy: boolean;
  cardRef: RefObject<HTMLElement | null>;
  onChangeName: () => void;
  onLeave: () => Promise<boolean>;
}

export function EntryCard({ me, countryName, busy, cardRef, onChangeName, onLeave }: EntryCardProps) {
  const [leaving, setLeaving] = useState(false);
  const hidden = me.hidden ? LEADERBOARD_HIDDEN_TEXTS[me.hiddenReason ?? 'reports'] : null;
  return (
    <section className="lb-card lb-entry" ref={cardRef} tabIndex={-1} aria-label="Your entry">
      <h2>You're on the leaderboard</h2>
      <p className="lb-sub">
        as {me.name}
        {countryName ? ` · ${countryName}` : ' · no country shown'}
      </p>
      <p className={hidden ? 'lb-status is-hidden' : 'lb-status'}>
        <strong>{hidden ? 'Hidden' : 'Joined'}</strong>
        {hidden ? <span> {hidden.long}</span> : null}
      </p>
      <dl className="lb-facts">
        <dt>Published</dt>
        <dd>One number a week: your active hours, capped at {CAP_HOURS}h a day.</dd>
        <dt>Never published</dt>
        <dd>Projects, apps, window titles or notes.</dd>
        <dt>Counts</dt>
        <dd>All your active time. Idle and breaks never count. Sent from this device when you open the dashboard, and about once an hour while it stays open.</dd>
      </dl>
      {leaving ? (
        <div className="lb-leave" role="group" aria-label="Leave the leaderboard">
          <p>Your entry is removed right away.</p>
          <div className="lb-actions">
            <button type="button" className="lb-button" onClick={() => setLeaving(false)}>
              Keep it
            </button>
            <button
              type="button"
              className="lb-button is-primary is-danger"
              disabled={busy}
              onClick={() => {
                void onLeave().then((left) => {
                  if (left) setLeaving(false);
                });
              }}
            >
              {busy ? 'Leaving…' : 'Leave the leaderboard'}
            </button>
          </div>
        </div>
      ) : (
        <div className="lb-links">
          <button type="button" className="lb-link" onClick={onChangeName}>
            Change name
          </button>
          <button type="button" className="lb-link" onClick={() => setLeaving(true)}>
            Leave
          </button>
        </div>
      )}
    </section>
  );
}
