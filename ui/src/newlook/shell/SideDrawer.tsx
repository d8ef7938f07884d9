// The side drawer: a note for now, a session's details, today's apps, or the updates list.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { CandleArt, useCandleTuning } from '../../components/CandleArt';
import { Icon } from '../../components/Icon';
import { errorText } from '../../platform';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';
import { createWorkbookNote } from '../../services/localDb';
import { checkInQuestion } from '../../services/checkIns/checkInPrompts';
import { useMissedCheckIns } from '../../services/checkIns/useMissedCheckIns';
import { formatTimeOfDay, todayKey } from '../../services/dateKeys';
import { useCurrentUserOrNull } from '../../services/user/UserProvider';
import type { DashboardIntent } from '../../app/windows/dashboardIntent';
import { projectById } from '../data/projectModel';
import { refreshCachedQueries } from '../data/queryCache';
import { useSession } from '../live/stores';
import { addNote, say, TEXTS } from '../live/uiStore';
import { notesOf, updatesOf } from '../live/liveTypes';
import { drawerTitle, type DrawerContent } from './shellState';
import { closeModal, returnFocus, showModal } from './modal';
import { AppsActivity } from './drawer/AppsActivity';
import { SessionDetails } from './drawer/SessionDetails';

export const DRAWER_EXIT_MS = 200;
export const NOTE_LIMIT = 500;

function dayLabel(value: unknown): string {
  const date = value && typeof value === 'object' && typeof (value as { date?: unknown }).date === 'string'
    ? new Date(`${(value as { date: string }).date}T12:00:00`)
    : new Date();
  const shown = Number.isNaN(date.getTime()) ? new Date() : date;
  return shown.toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });
}

function NoteForm({ intent, onDone }: { intent: DashboardIntent | null; onDone: () => void }) {
  const session = useSession();
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), []);
  const checkIn = intent?.kind === 'checkin-note' ? intent.note ?? null : null;
  const project = checkIn?.projectId ? projectById(checkIn.projectId) : null;
  const noteTime = checkIn ? new Date(checkIn.notedAt).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', hour12: false }) : '';

  const save = async (event: React.FormEvent) => {
    event.preventDefault();
    const body = text.trim();
    if (!body || saving) return;
    setSaving(true);
    let ok = false;
    if (checkIn) {
      try {
        await createWorkbookNote({
          body,
          noteTime: checkIn.notedAt,
          source: 'check_in',
          timeEntryId: checkIn.timeEntryId || null,
          projectId: checkIn.projectId || null,
        });
        refreshCachedQueries('notes:');
        say(TEXTS.noteSaved);
        ok = true;
      } catch (error) {
        console.warn('[NEW_LOOK] note not saved', errorText(error));
        say(TEXTS.noteFailed);
      }
    } else {
      ok = await addNote(body);
    }
    setSaving(false);
    field.current?.focus();
    if (ok) onDone();
  };

  return (
    <form className="nl-note-form" onSubmit={save}>
      <p className="nl-drawer-lead">
        {checkIn ? `For the check-in at ${noteTime}${project?.real ? ` · ${project.name}` : ''}.` : 'A little context for your future self.'}
      </p>
      <label htmlFor="nl-note-field">Your note</label>
      <textarea
        id="nl-note-field"
        ref={field}
        rows={6}
        required
        maxLength={NOTE_LIMIT}
        placeholder="What are you working on?"
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <p className="nl-caption">Saved on this device, next to today's sessions.</p>
      <button type="submit" className="nl-primary" disabled={!text.trim() || saving}>
        Save note
      </button>
      {notesOf(session).length > 0 && (
        <section className="nl-earlier-notes">
          <h3>Earlier notes</h3>
          <ul>
            {notesOf(session).map((note) => (
              <li key={note.id}>
                <span className="nl-note-meta">{note.time}{note.project ? ` · ${note.project}` : ''}</span>
                <span>{note.text}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </form>
  );
}

function Updates() {
  const notifications = updatesOf(useSession());
  const user = useCurrentUserOrNull();
  const missed = useMissedCheckIns(user ? user.auth_user_id || user.id : null);
  const tuning = useCandleTuning();
  if (notifications.length === 0 && missed.length === 0) {
    return (
      <div className="nl-quiet">
        <span className="nl-candle">
          <CandleArt size={40} stage={1} lit={false} animate={false} tuning={tuning} />
        </span>
        <p className="nl-quiet-title">All quiet.</p>
        <p className="nl-caption">Reminders and updates will show up here.</p>
      </div>
    );
  }
  return (
    <div className="nl-updates">
      <p className="nl-drawer-lead">What the candle said while you were elsewhere.</p>
      <ul>
        {missed.map((m) => (
          <li key={`checkin-${m.dateLocal}-${m.id}`} className="nl-update is-missed-checkin">
            <Icon name="message-circle" size={18} />
            <div>
              <p className="nl-update-title">{checkInQuestion(m.sinceMs, user?.time_format)}</p>
              <p className="nl-caption">
                {m.dateLocal === todayKey() ? '' : 'Yesterday · '}
                {formatTimeOfDay(m.askedAtMs, user?.time_format)}
              </p>
            </div>
          </li>
        ))}
        {notifications.map((n) => (
          <li key={n.id} className={`nl-update${n.unread ? ' is-unread' : ''}`}>
            <Icon name={n.icon || 'bell'} size={18} />
            <div>
              <p className="nl-update-title">{n.title}</p>
              {n.body && <p>{n.body}</p>}
              <p className="nl-caption">{n.time}</p>
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}

export interface SideDrawerProps {
  content: DrawerContent | null;
  closing: boolean;
  onClosing: () => void;
  onClosed: () => void;
}

export function SideDrawer({ content, closing, onClosing, onClosed }: SideDrawerProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const before = useRef<Element | null>(null);
  const open = content !== null;

  useLayoutEffect(() => {
    if (!open) return;
    if (!dialog.current?.open) before.current = document.activeElement;
    showModal(dialog.current);
  }, [open, content]);

  useEffect(() => {
    if (!closing) return;
    const finish = () => {
      closeModal(dialog.current);
      onClosed();
      returnFocus(before.current);
    };
    if (prefersReducedMotion()) {
      finish();
      return;
    }
    const timer = setTimeout(finish, DRAWER_EXIT_MS);
    return () => clearTimeout(timer);
  }, [closing, onClosed]);

  if (!content) return null;
  const title = drawerTitle(content.kind);
  const titleId = 'nl-drawer-title';
  const intent = content.kind === 'note' && content.value && typeof content.value === 'object' && 'intent' in content.value
    ? ((content.value as { intent: DashboardIntent | null }).intent ?? null)
    : null;
  let body;
  if (content.kind === 'note') body = <NoteForm intent={intent} onDone={onClosing} />;
  else if (content.kind === 'session') body = <SessionDetails value={content.value} />;
  else if (content.kind === 'apps') body = <AppsActivity value={content.value} />;
  else body = <Updates />;
  return (
    <dialog
      ref={dialog}
      className={`nl-drawer${closing ? ' is-leaving' : ''}`}
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        onClosing();
      }}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClosing();
      }}
    >
      <div className="nl-drawer-panel">
        <header className="nl-drawer-head">
          <div>
            <p className="nl-eyebrow">{dayLabel(content.value)}</p>
            <h2 id={titleId}>{title}</h2>
          </div>
          <button type="button" className="nl-icon-button" aria-label="Close panel" title="Close panel" onClick={onClosing}>
            <Icon name="x" size={18} />
          </button>
        </header>
        <div className="nl-drawer-body">{body}</div>
      </div>
    </dialog>
  );
}
