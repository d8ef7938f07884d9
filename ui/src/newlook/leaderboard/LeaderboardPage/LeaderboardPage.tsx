// The dashboard's worldwide weekly leaderboard: this or last week's top ten, the person's own
// place, and joining, renaming, reporting and leaving. Every hosted call goes through the
// leaderboard service (and so through main's relay); the signed-in user is main's auth mirror.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { CandleArt } from '../../../components/CandleArt';
import { useAuth } from '../../../services/auth/AuthProvider';
import { hasBackendConfig } from '../../../services/buildConfig';
import { formatHHMM, reformatTimesInText } from '../../../services/dateKeys';
import {
  describeLeaderboardMinutes,
  fetchLeaderboardMe,
  fetchLeaderboardTop,
  formatLeaderboardMinutes,
  joinLeaderboard,
  LEADERBOARD_DAY_CAP_MINUTES,
  LEADERBOARD_HIDDEN_TEXTS,
  leaderboardCountryName,
  leaderboardInitials,
  leaderboardMyPlace,
  leaderboardNameProblem,
  leaderboardWeekSums,
  leaderboardWeeks,
  leaveLeaderboard,
  normalizeLeaderboardName,
  reportLeaderboardName,
  submitLeaderboardWeeks,
  type LeaderboardMe,
  type LeaderboardReason,
  type LeaderboardRow,
  type LeaderboardWeekKey,
} from '../../../services/leaderboard';
import { useCurrentUserOrNull } from '../../../services/user/UserProvider';
import { useRecords } from '../../data/dataHooks';
import { useTodayKey } from '../../home/homeModel';
import { InfoPopover } from '../../rhythm/InfoPopover';
import { EntryCard, JoinForm } from './LeaderboardSide';
import { LEADERBOARD_TEXTS as T } from './leaderboardTexts';
import './leaderboard.css';

export const DAY_CAP_HOURS = LEADERBOARD_DAY_CAP_MINUTES / 60;

export interface LeaderboardEntry {
  id: string;
  rank: number;
  tied: boolean;
  name: string;
  initials: string;
  country: string | null;
  you: boolean;
  value: number;
}

export function toEntry(row: LeaderboardRow): LeaderboardEntry {
  return {
    id: row.key || `${row.rank}-${row.name}`,
    rank: row.rank,
    tied: row.tied,
    name: row.name,
    initials: leaderboardInitials(row.name),
    country: row.country ? row.country : null,
    you: row.isMe,
    value: row.minutes,
  };
}

export type LeaderboardAccess = 'unconfigured' | 'ready' | 'loading' | 'offline' | 'signed-out' | 'error';

export function authAccess(auth: { user: unknown; loading: boolean; sessionStatus: string }, configured: boolean): LeaderboardAccess {
  if (!configured) return 'unconfigured';
  if (auth.user) return 'ready';
  if (auth.loading) return 'loading';
  if (auth.sessionStatus === 'offline') return 'offline';
  return 'signed-out';
}

export interface CachedBoard {
  rows: LeaderboardRow[];
  me: LeaderboardMe;
  fetchedAt: number;
}

const KEPT_REASONS: readonly LeaderboardReason[] = ['unconfigured', 'signed-out', 'offline'];
const failureOf = (reason: LeaderboardReason): LeaderboardAccess => (KEPT_REASONS.includes(reason) ? (reason as LeaderboardAccess) : 'error');

const weekWords = (week: LeaderboardWeekKey) => (week === 'this' ? 'this week' : 'last week');
const people = (count: number) => `${count} ${count === 1 ? 'person' : 'people'}`;

export interface LeaderboardPageProps {
  say: (text: string) => void;
}

export function LeaderboardPage({ say }: LeaderboardPageProps) {
  const auth = useAuth();
  const configured = hasBackendConfig();
  const userId = auth.user?.id ?? null;
  const today = useTodayKey();
  const weeks = useMemo(() => leaderboardWeeks(today), [today]);
  const timeFormat = useCurrentUserOrNull()?.time_format;

  const [weekKey, setWeekKey] = useState<LeaderboardWeekKey>('this');
  const [cache, setCache] = useState<Record<string, CachedBoard>>({});
  const [failure, setFailure] = useState<LeaderboardAccess | null>(null);
  const [busy, setBusy] = useState(false);
  const [editing, setEditing] = useState(false);
  const [serverProblem, setServerProblem] = useState('');
  const [reported, setReported] = useState<ReadonlySet<string>>(() => new Set());
  const [confirming, setConfirming] = useState<LeaderboardEntry | null>(null);
  const [reporting, setReporting] = useState(false);

  const alive = useRef(true);
  const userRef = useRef(userId);
  userRef.current = userId;
  const loadingWeek = useRef<string | null>(null);
  const submittedFor = useRef<string | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  const cardRef = useRef<HTMLElement>(null);
  const flagRefs = useRef(new Map<string, HTMLButtonElement>());
  const focusCard = useRef(false);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Another person's board, marks and confirmation never carry over.
  useEffect(() => {
    setCache({});
    setFailure(null);
    setReported(new Set());
    setConfirming(null);
    setEditing(false);
    setServerProblem('');
    loadingWeek.current = null;
  }, [userId]);

  const week = weeks[weekKey];
  const board = cache[week.start];
  const base = authAccess(auth, configured);
  const access: LeaderboardAccess = base !== 'ready' ? base : board ? 'ready' : (failure ?? 'loading');
  const stale = Boolean(board && failure);

  const load = useCallback(async (start: string) => {
    const noted = userRef.current;
    loadingWeek.current = start;
    const [top, me] = await Promise.all([fetchLeaderboardTop(start), fetchLeaderboardMe(start)]);
    if (!alive.current || userRef.current !== noted) return;
    if (loadingWeek.current === start) loadingWeek.current = null;
    if (!top.ok || !me.ok) {
      setFailure(failureOf(!top.ok ? top.reason : !me.ok ? me.reason : 'error'));
      return;
    }
    setFailure(null);
    setCache((held) => ({ ...held, [start]: { rows: top.value, me: me.value, fetchedAt: Date.now() } }));
  }, []);

  useEffect(() => {
    if (base === 'ready' && !board && !failure && loadingWeek.current !== week.start) void load(week.start);
  }, [base, board, failure, week.start, load]);

  /** Drops every other week and reloads the shown one. */
  const forget = useCallback(() => {
    setCache((held) => (held[week.start] ? { [week.start]: held[week.start] } : {}));
    void load(week.start);
  }, [load, week.start]);

  // Week sums on open, once the records from last Monday to today are in.
  const { records, loading: recordsLoading } = useRecords({ start: weeks.last.start, end: weeks.today });
  const recordsLoaded = !recordsLoading;
  const joined = Boolean(cache[weeks.this.start]?.me.joined ?? board?.me.joined);
  const submitSums = useCallback(async () => {
    if (!userRef.current) return null;
    submittedFor.current = userRef.current;
    return submitLeaderboardWeeks(leaderboardWeekSums(records, weeks));
  }, [records, weeks]);
  useEffect(() => {
    if (!recordsLoaded || !joined || !userId || submittedFor.current === userId) return;
    void submitSums().then((result) => {
      if (alive.current && result && (result.ok || result.reason === 'refused')) forget();
    });
  }, [recordsLoaded, joined, userId, submitSums, forget]);

  const tryAgain = async () => {
    if (access === 'offline') {
      await auth.retryRestore();
      if (!alive.current || !userRef.current) return;
    }
    setFailure(null);
    void load(week.start);
  };

  const switchWeek = (next: LeaderboardWeekKey) => {
    setWeekKey(next);
    setConfirming(null);
  };

  const me = board?.me;

  const submitName = async (name: string, country: string) => {
    if (busy) return;
    const normalized = normalizeLeaderboardName(name);
    if (leaderboardNameProblem(normalized)) return;
    const changing = Boolean(me?.joined);
    setBusy(true);
    setServerProblem('');
    const result = await joinLeaderboard(normalized, country);
    if (!alive.current) return;
    if (!result.ok) {
      setBusy(false);
      const problems: Partial<Record<LeaderboardReason, string>> = { invalid: T.nameInvalid, cooldown: T.nameCooldown };
      const announcements: Partial<Record<LeaderboardReason, string>> = { offline: T.joinOffline, 'signed-out': T.joinSignedOut };
      if (problems[result.reason]) setServerProblem(problems[result.reason]!);
      else say(announcements[result.reason] ?? T.joinFailed);
      return;
    }
    if (!changing && recordsLoaded) await submitSums();
    if (!alive.current) return;
    setBusy(false);
    forget();
    setEditing(false);
    focusCard.current = true;
    say(changing ? `You appear as ${normalized} now.` : `You\u2019re on the leaderboard as ${normalized}.`);
  };

  const leave = async (): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    const result = await leaveLeaderboard();
    if (!alive.current) return false;
    setBusy(false);
    if (!result.ok) {
      say(result.reason === 'offline' ? T.leaveOffline : T.leaveFailed);
      return false;
    }
    forget();
    submittedFor.current = null;
    say(T.left);
    return true;
  };

  const askReport = (entry: LeaderboardEntry) => {
    if (!me?.joined) return say(T.reportNotJoined);
    if (me.hidden) return say(T.reportHidden);
    setConfirming(entry);
  };

  const cancelReport = () => {
    const id = confirming?.id;
    setConfirming(null);
    if (id) requestAnimationFrame(() => flagRefs.current.get(id)?.focus());
  };

  const confirmReport = async () => {
    if (!confirming || reporting) return;
    const entry = confirming;
    const row = board?.rows.find((candidate) => toEntry(candidate).id === entry.id);
    if (!row?.key) {
      setConfirming(null);
      return;
    }
    setReporting(true);
    const result = await reportLeaderboardName(row.key);
    if (!alive.current) return;
    setReporting(false);
    setConfirming(null);
    if (!result.ok) {
      say(result.reason === 'offline' ? T.reportOffline : T.reportFailed);
    } else if (!result.value) {
      say(T.reportRefused);
      void load(week.start);
    } else {
      setReported((held) => new Set(held).add(entry.id));
      say(`Thanks. \u201C${entry.name}\u201D is reported. A name three people report is hidden.`);
    }
  };

  const showSide = access === 'ready' && me;
  const cardShown = Boolean(showSide && me?.joined && !editing);
  useEffect(() => {
    // After a join or a rename, once the reloaded board shows the card.
    if (!cardShown || !focusCard.current) return;
    focusCard.current = false;
    cardRef.current?.focus();
  }, [cardShown, board]);

  return (
    <div className="lb-page" data-access={access}>
      <header className="lb-head">
        <p className="lb-eyebrow">Worldwide · opt-in</p>
        <h1>Leaderboard</h1>
        <p className="lb-lede">The week's top ten around the world, by active hours. Nobody appears without joining.</p>
      </header>

      <div className="lb-controls">
        {access === 'ready' || access === 'loading' || access === 'offline' || access === 'error' ? <WeekSwitch value={weekKey} onChange={switchWeek} /> : null}
        <InfoPopover title="How ranking works" label="How ranking works" text="How ranking works">
          <p>One number per person: active hours, the time Zendaro sees you use your keyboard or mouse. Idle and breaks never count.</p>
          <p>
            Each day counts at most {DAY_CAP_HOURS} hours, so leaving a timer running never helps. The week runs Monday to Sunday in each person's own time, and ties
            share a place.
          </p>
          <p>Names can be pseudonyms, and nobody sees your projects, apps or titles.</p>
        </InfoPopover>
      </div>

      <div className="lb-layout">
        <div className="lb-main">
          {access !== 'ready' && access !== 'loading' ? (
            <StatePanel access={access} onRetry={() => void tryAgain()} />
          ) : (
            <section className="lb-board" aria-label="Leaderboard" style={access === 'ready' ? undefined : { visibility: 'hidden' }} aria-hidden={access !== 'ready'}>
              {board ? (
                <LeaderboardBoard
                  board={board}
                  weekKey={weekKey}
                  label={week.label}
                  stale={stale}
                  timeText={(text) => reformatTimesInText(text, timeFormat)}
                  reported={reported}
                  flagRefs={flagRefs.current}
                  onReport={askReport}
                  onJoin={() => nameRef.current?.focus()}
                />
              ) : null}
            </section>
          )}
          {access === 'ready' ? (
            confirming ? (
              <div className="lb-confirm" role="group" aria-label="Report a name">
                <p>
                  Report the name {'\u201C'}
                  {confirming.name}
                  {'\u201D'}? Reports can{'\u2019'}t be taken back, and a name three people report is hidden from the board.
                </p>
                <div className="lb-actions">
                  <button type="button" className="lb-button" onClick={cancelReport}>
                    Cancel
                  </button>
                  <button type="button" className="lb-button is-primary is-danger" disabled={reporting} onClick={() => void confirmReport()}>
                    {reporting ? 'Reporting…' : 'Report'}
                  </button>
                </div>
              </div>
            ) : (
              <p className="lb-footnote">Names are each member's own choice. Report one with its flag: a name three people report is hidden.</p>
            )
          ) : null}
        </div>

        {showSide ? (
          <aside className="lb-side">
            {!me.joined || editing ? (
              <JoinForm
                key={editing ? 'edit' : 'join'}
                editing={editing}
                initialName={editing ? me.name : ''}
                initialCountry={editing ? me.country : ''}
                busy={busy}
                serverProblem={serverProblem}
                nameRef={nameRef}
                onSubmit={(name, country) => void submitName(name, country)}
                onCancel={() => {
                  setEditing(false);
                  setServerProblem('');
                }}
                onEdited={() => setServerProblem('')}
              />
            ) : (
              <EntryCard
                cardRef={cardRef}
                me={me}
                busy={busy}
                countryName={me.country ? leaderboardCountryName(me.country) : ''}
                onChangeName={() => {
                  setServerProblem('');
                  setEditing(true);
                }}
                onLeave={leave}
              />
            )}
            <section className="lb-card lb-never">
              <h2>Never ranked.</h2>
              <p>Idle time, breaks, pay, rates and the productivity score. No streaks, no badges. Just the week.</p>
            </section>
          </aside>
        ) : null}
      </div>

      <p className="lb-closing">Joining is personal and off until you say yes. Leave any time and your entry is removed right away.</p>
    </div>
  );
}

function WeekSwitch({ value, onChange }: { value: LeaderboardWeekKey; onChange: (week: LeaderboardWeekKey) => void }) {
  return (
    <div className="lb-switch" role="group" aria-label="Week">
      {(['this', 'last'] as const).map((key) => (
        <button key={key} type="button" aria-pressed={value === key} className={value === key ? 'is-current' : undefined} onClick={() => onChange(key)}>
          {key === 'this' ? 'This week' : 'Last week'}
        </button>
      ))}
    </div>
  );
}

export const STATE_TEXTS: Record<'signed-out' | 'offline' | 'unconfigured' | 'error', { title: string; text: string }> = {
  'signed-out': {
    title: 'Sign in to Zendaro to see the leaderboard.',
    text: "The board lives on Zendaro's servers, so it needs your account. Zendaro's main window asks you to sign in when it starts. Joining is a separate choice, and your tracking works either way.",
  },
  offline: { title: "You're offline.", text: 'The leaderboard needs a connection. Your tracking keeps working in the meantime.' },
  unconfigured: {
    title: "The leaderboard isn't available here.",
    text: "This copy of Zendaro isn't connected to Zendaro's servers, which the board needs. Your tracking works either way.",
  },
  error: { title: "The leaderboard didn't load.", text: 'Something went wrong on our side. Your tracking is unaffected.' },
};

function StatePanel({ access, onRetry }: { access: keyof typeof STATE_TEXTS; onRetry: () => void }) {
  const { title, text } = STATE_TEXTS[access];
  return (
    <section className="lb-card lb-state" role="status" data-state={access}>
      <CandleArt size={56} lit={false} animate={false} />
      <h2>{title}</h2>
      <p>{text}</p>
      {access === 'offline' || access === 'error' ? (
        <button type="button" className="lb-button is-primary" onClick={onRetry}>
          Try again
        </button>
      ) : null}
    </section>
  );
}

export interface BoardProps {
  board: CachedBoard;
  weekKey: LeaderboardWeekKey;
  label: string;
  stale: boolean;
  timeText: (text: string) => string;
  reported: ReadonlySet<string>;
  flagRefs: Map<string, HTMLButtonElement>;
  onReport: (entry: LeaderboardEntry) => void;
  onJoin: () => void;
}

/** The board panel's content for one cached week. */
export function LeaderboardBoard({ board, weekKey, label, stale, timeText, reported, flagRefs, onReport, onJoin }: BoardProps) {
  const entries = board.rows.map(toEntry);
  const few = entries.length < 3;
  const place = leaderboardMyPlace(board.rows, board.me);
  const badge = stale ? 'Not updated' : weekKey === 'last' ? 'Ended' : board.fetchedAt ? timeText(`So far · updated ${formatHHMM(board.fetchedAt)}`) : 'So far';
  const rowProps = { reported, flagRefs, onReport };
  return (
    <>
      <div className="lb-board-head">
        <div>
          <h2>{weekKey === 'this' ? 'Around the world, this week.' : 'Around the world, last week.'}</h2>
          <p className="lb-sub">
            {label} · {people(board.me.people)} on the board · active hours, capped at {DAY_CAP_HOURS}h a day
          </p>
        </div>
        <span className={stale ? 'lb-badge is-stale' : 'lb-badge'}>{badge}</span>
      </div>
      {few ? (
        <div className="lb-stage">
          <CandleArt size={56} lit animate={false} />
          <p className="lb-stage-title">The podium fills once three people have joined.</p>
          <p className="lb-stage-count">
            {entries.length} of 3 {weekWords(weekKey)}. Everyone who joins is listed below.
          </p>
        </div>
      ) : (
        <Podium entries={entries.slice(0, 3)} {...rowProps} />
      )}
      <ol className="lb-list" aria-label={few ? `Everyone ${weekWords(weekKey)}` : 'Places 4 to 10'}>
        {(few ? entries : entries.slice(3, 10)).map((entry) => (
          <EntryRow key={entry.id} entry={entry} {...rowProps} />
        ))}
      </ol>
      <MySlot place={place} name={board.me.name} weekKey={weekKey} onJoin={onJoin} />
    </>
  );
}

interface FlagProps {
  reported: ReadonlySet<string>;
  flagRefs: Map<string, HTMLButtonElement>;
  onReport: (entry: LeaderboardEntry) => void;
}

function Flag({ entry, reported, flagRefs, onReport }: FlagProps & { entry: LeaderboardEntry }) {
  if (entry.you) return null;
  if (reported.has(entry.id)) {
    return (
      <button type="button" className="lb-flag is-reported" disabled title="Reported" aria-label="Reported">
        ✓
      </button>
    );
  }
  return (
    <button
      type="button"
      className="lb-flag"
      title="Report this name"
      aria-label={`Report ${entry.name}`}
      ref={(node) => {
        if (node) flagRefs.set(entry.id, node);
        else flagRefs.delete(entry.id);
      }}
      onClick={() => onReport(entry)}
    >
      ⚑
    </button>
  );
}

function Country({ code }: { code: string | null }) {
  return code ? (
    <span className="lb-country-tag" title={leaderboardCountryName(code)}>
      {code}
    </span>
  ) : null;
}

function EntryRow({ entry, ...flag }: FlagProps & { entry: LeaderboardEntry }) {
  return (
    <li className={entry.you ? 'lb-row is-you' : 'lb-row'} data-rank={entry.rank}>
      <span className="lb-rank" title={entry.tied ? 'Tied' : undefined}>
        {entry.rank}
      </span>
      <span className="lb-avatar" aria-hidden="true">
        {entry.initials}
      </span>
      <span className="lb-name">
        {entry.name}
        {entry.you ? <span className="lb-you"> (you)</span> : null}
      </span>
      <Country code={entry.country} />
      <span className="lb-value" aria-label={describeLeaderboardMinutes(entry.value)}>
        {formatLeaderboardMinutes(entry.value)}
      </span>
      <Flag entry={entry} {...flag} />
    </li>
  );
}

const PLINTHS = [120, 92, 72];

function Podium({ entries, ...flag }: FlagProps & { entries: LeaderboardEntry[] }) {
  // Second, first, third from left to right.
  const order = [1, 0, 2].map((index) => ({ entry: entries[index], place: index }));
  return (
    <ol className="lb-podium" aria-label="Podium">
      {order.map(({ entry, place }) => (
        <li key={entry.id} className={entry.you ? 'lb-step is-you' : 'lb-step'} data-place={place + 1} style={{ order: place === 0 ? 1 : place === 1 ? 0 : 2 }}>
          <span className="lb-avatar is-large" aria-hidden="true">
            {entry.initials}
          </span>
          <span className="lb-name">{entry.name}</span>
          <Country code={entry.country} />
          <span className="lb-value" aria-label={describeLeaderboardMinutes(entry.value)}>
            {formatLeaderboardMinutes(entry.value)}
          </span>
          <Flag entry={entry} {...flag} />
          <span className="lb-plinth" style={{ height: PLINTHS[place] }}>
            {entry.rank}
          </span>
        </li>
      ))}
    </ol>
  );
}

function MySlot({ place, name, weekKey, onJoin }: { place: ReturnType<typeof leaderboardMyPlace>; name: string; weekKey: LeaderboardWeekKey; onJoin: () => void }) {
  switch (place.place) {
    case 'join':
      return (
        <div className="lb-row is-ghost lb-mine">
          <span className="lb-rank">–</span>
          <span className="lb-avatar" aria-hidden="true" />
          <span className="lb-name">Your place appears here once you join.</span>
          <button type="button" className="lb-button is-primary" onClick={onJoin}>
            Join
          </button>
        </div>
      );
    case 'hidden':
      return <p className="lb-mine lb-note">{LEADERBOARD_HIDDEN_TEXTS[place.reason].short}</p>;
    case 'listed':
      return <p className="lb-mine lb-note">You're listed above as {name}.</p>;
    case 'no-time':
      return (
        <p className="lb-mine lb-note">{weekKey === 'this' ? 'Your place appears once you have active time this week.' : 'You had no active time on the board last week.'}</p>
      );
    case 'pinned': {
      const entry = toEntry(place.row);
      return (
        <div className="lb-mine">
          {place.between > 0 ? (
            <p className="lb-gap">
              {place.between} more {place.between === 1 ? 'person' : 'people'}
            </p>
          ) : null}
          <ol className="lb-list" aria-label="Your place">
            <EntryRow entry={entry} reported={new Set()} flagRefs={new Map()} onReport={() => undefined} />
          </ol>
        </div>
      );
    }
  }
}
