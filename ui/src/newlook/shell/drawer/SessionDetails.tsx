// The drawer's "session" body: what the session was about (its check-in notes, each with the time
// it covers), how its time split with the longest active stretch, and the apps it used.
import { useEffect, useMemo, useState } from 'react';
import { addDaysToKey, dateKeyStartMs, formatMinutesRange, formatTimeOfDay, toDateKey, type TimeFormat } from '../../../services/dateKeys';
import { checkInSpans, type CheckInSpan } from '../../../services/timeline/checkInSpans';
import { itemDetail } from '../../../services/timeline/itemDetail';
import { UNASSIGNED_PROJECT_ID, type SessionRecord } from '../../../services/timeline/sessionAdapter';
import { recordStretches } from '../../../services/timeline/typeStretches';
import { AppIcon } from '../../data/AppIcon';
import { useNotes, useRecords } from '../../data/dataHooks';
import type { NoteItem } from '../../data/loaders';
import { useProfileSummary } from '../../data/profileSummary';
import { projectById } from '../../data/projectModel';
import { formatMinutesShort } from '../../data/rangeAggregates';
import './drawer.css';

export const APPS_SHOWN = 6;
const MINUTE_MS = 60_000;
const EN_DASH = '\u2013';

const isNum = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const minutesText = (minutes: number) => (minutes > 0 && minutes < 0.5 ? '<1m' : formatMinutesShort(minutes));

/** A drawer value as a session record with defaults; `timed` when it has a numeric start and end. */
export function sessionRecordOf(value: unknown): { record: SessionRecord; timed: boolean } {
  const raw = (value && typeof value === 'object' ? value : {}) as Partial<SessionRecord>;
  const startMs = isNum(raw.startMs) ? raw.startMs : NaN;
  const endMs = isNum(raw.endMs) ? raw.endMs : NaN;
  const timed = Number.isFinite(startMs) && Number.isFinite(endMs);
  const id = text(raw.id) || 'session';
  const num = (v: unknown) => (isNum(v) ? Math.max(0, v) : 0);
  const record: SessionRecord = {
    id,
    date: text(raw.date) || (Number.isFinite(startMs) ? toDateKey(new Date(startMs)) : ''),
    projectId: text(raw.projectId) || UNASSIGNED_PROJECT_ID,
    title: text(raw.title),
    start: text(raw.start),
    end: text(raw.end),
    duration: num(raw.duration),
    active: num(raw.active),
    idle: num(raw.idle),
    break: num(raw.break),
    apps: Array.isArray(raw.apps) ? raw.apps.filter((app) => app && typeof app === 'object' && typeof app.id === 'string') : [],
    segments: Array.isArray(raw.segments) ? raw.segments : [],
    entryId: text(raw.entryId) || id,
    entryType: text(raw.entryType) || 'work',
    isLive: raw.isLive === true,
    startMs,
    endMs,
  };
  if (text(raw.note)) record.note = text(raw.note);
  return { record, timed };
}

/** The longest run of active time, in minutes. */
export function longestActiveMinutes(record: SessionRecord, nowMs?: number): number {
  let longest = 0;
  for (const stretch of recordStretches(record, nowMs === undefined ? {} : { nowMs })) {
    if (stretch.type === 'active') longest = Math.max(longest, (stretch.endMs - stretch.startMs) / MINUTE_MS);
  }
  return longest;
}

function useNow(live: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!live) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [live]);
  return now;
}

const clockOf = (ms: number, format: TimeFormat) => formatTimeOfDay(ms, format);

function sliceTime(span: CheckInSpan<NoteItem>, format: TimeFormat): string {
  if (span.endMs > span.startMs) {
    const midnight = dateKeyStartMs(toDateKey(new Date(span.startMs)));
    return formatMinutesRange((span.startMs - midnight) / MINUTE_MS, (span.endMs - midnight) / MINUTE_MS, format);
  }
  return clockOf(span.atMs, format);
}

function UntimedSession({ record }: { record: SessionRecord }) {
  const project = projectById(record.projectId);
  return (
    <div className="nl-session-details">
      <p className="nl-session-project">
        <span className="nl-dot" style={{ background: project.color }} />
        {project.name}
      </p>
      <h3>{record.title || project.name}</h3>
      <p className="nl-session-duration">{minutesText(record.duration)}</p>
      {(record.start || record.end) && <p className="nl-caption">{`${record.start} ${EN_DASH} ${record.end}`}</p>}
    </div>
  );
}

function TimedSession({ record }: { record: SessionRecord }) {
  const profile = useProfileSummary();
  const format = profile.timeFormat;
  const next = addDaysToKey(record.date, 1);
  const range = useMemo(() => ({ start: record.date, end: next }), [record.date, next]);
  const { records } = useRecords(range);
  const { notes } = useNotes(range);
  const [allApps, setAllApps] = useState(false);
  const now = useNow(record.isLive);
  const interval = profile.user?.project_check_in_interval_minutes;
  const spans = useMemo(() => {
    const all = records.some((r) => r.id === record.id) ? records.map((r) => (r.id === record.id && record.isLive ? record : r)) : [...records, record];
    return checkInSpans(notes, all, { checkInIntervalMin: interval });
  }, [records, notes, record, interval]);
  const nowMs = record.isLive ? now : undefined;
  const detail = itemDetail(record, null, spans, nowMs === undefined ? {} : { nowMs });
  const project = projectById(record.projectId);
  const noted = detail.notes.filter((span) => text(span.note.text).trim() !== '');
  const latest = noted[noted.length - 1];
  const topApp = detail.apps[0]?.name ?? '';
  const title = latest ? text(latest.note.text).trim() : record.title || project.name;
  const subtitle = latest ? [...new Set([record.title, topApp].filter(Boolean))].join(' · ') : '';
  const duration = record.isLive ? Math.max(record.duration, (now - record.startMs) / MINUTE_MS) : record.duration;
  const endsLater = !record.isLive && toDateKey(new Date(record.endMs)) > toDateKey(new Date(record.startMs));
  const longest = longestActiveMinutes(record, nowMs);
  const showLongest = detail.idle + detail.break >= 1 && longest >= 1;
  const largest = Math.max(0, ...detail.apps.map((app) => app.minutes || app.tracked || 0));
  const apps = allApps ? detail.apps : detail.apps.slice(0, APPS_SHOWN);
  const split = [
    ['Active', detail.active, 'productive'],
    ['Idle', detail.idle, 'idle'],
    ['Break', detail.break, 'break'],
  ] as const;
  const splitTotal = detail.active + detail.idle + detail.break;
  return (
    <div className="nl-session-details">
      <p className="nl-session-project">
        <span className="nl-dot" style={{ background: project.color }} />
        {project.name}
      </p>
      <h3>{title}</h3>
      {subtitle && <p className="nl-session-subtitle">{subtitle}</p>}
      <p className="nl-session-duration">{minutesText(duration)}</p>
      <p className="nl-caption">
        {clockOf(record.startMs, format)} {EN_DASH} {record.isLive ? 'Running' : clockOf(record.endMs, format)}
        {endsLater ? ' (ends the next day)' : ''}
      </p>
      <section className="nl-session-notes" aria-label="What you did">
        <h4>What you did</h4>
        {noted.length === 0 ? (
          <p className="nl-caption">{record.isLive ? 'No note yet' : 'No note'}</p>
        ) : (
          <ol className="nl-note-slices">
            {noted.map((span) => (
              <li key={span.id}>
                <span className="nl-note-meta">{sliceTime(span, format)}</span>
                <span>{text(span.note.text).trim()}</span>
              </li>
            ))}
          </ol>
        )}
        {!noted.some((span) => span.endMs > span.startMs) && (
          <p className="nl-hint">Write a line at each check-in and it shows here, with the time it covers.</p>
        )}
      </section>
      <section className="nl-session-split" aria-label="Time breakdown">
        <h4>Time breakdown</h4>
        <ul className="nl-split">
          {split.map(([label, minutes, tone]) => (
            <li key={label}>
              <span className="nl-split-label">{label}</span>
              <span className="nl-split-bar">
                <span style={{ width: `${splitTotal > 0 ? (minutes / splitTotal) * 100 : 0}%`, background: `var(--nl-${tone})` }} />
              </span>
              <span className="nl-split-minutes">{minutesText(minutes)}</span>
            </li>
          ))}
        </ul>
        {showLongest && <p className="nl-caption">Longest active stretch {minutesText(longest)}</p>}
      </section>
      <section className="nl-session-apps" aria-label="Apps used">
        <h4>
          Apps used {detail.apps.length > 0 && <span className="nl-count-pill">{detail.apps.length}</span>}
        </h4>
        {detail.apps.length === 0 ? (
          <p className="nl-caption">No app was in use long enough to record.</p>
        ) : (
          <>
            <ul className="nl-session-app-list">
              {apps.map((app) => {
                const minutes = app.minutes || app.tracked || 0;
                return (
                  <li key={app.id}>
                    <AppIcon name={app.name} iconKey={app.iconKey} size={24} />
                    <span className="nl-session-app-name">{app.name}</span>
                    <span className="nl-split-bar">
                      <span style={{ width: `${Math.max(3, largest > 0 ? (minutes / largest) * 100 : 0)}%` }} />
                    </span>
                    <span className="nl-split-minutes">{minutesText(minutes)}</span>
                  </li>
                );
              })}
            </ul>
            {detail.apps.length > APPS_SHOWN && (
              <button type="button" className="nl-link" onClick={() => setAllApps(!allApps)}>
                {allApps ? 'Show fewer' : `Show all ${detail.apps.length} apps`}
              </button>
            )}
          </>
        )}
      </section>
    </div>
  );
}

export function SessionDetails({ value }: { value: unknown }) {
  const { record, timed } = sessionRecordOf(value);
  return timed ? <TimedSession record={record} /> : <UntimedSession record={record} />;
}
