// One day's timeline card: the sessions as slots coloured by their main state, the untracked gaps,
// each slot named by its check-in note, its main app or its state, and a hover card with the detail.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { PenLine } from 'lucide-react';
import { dateKeyNoon, dateKeyStartMs, formatMinutesRange, formatTimeOfDay, formatHourLabel, type TimeFormat } from '../../services/dateKeys';
import { scheduleWindowFor } from '../../services/reminders/reminderRules';
import {
  CARD_APPS,
  CARD_NOTE_LINES,
  buildDayTimeline,
  minutesInWords,
  noteLinesOf,
  noteText,
  type TimelineGap,
  type TimelineRow,
  type TimelineSlot,
  type TimelineSpan,
} from '../../services/timeline/dayTimeline';
import { topApps, MINUTE_MS } from '../../services/timeline/sessionSegmentation';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import type { WorkSchedule } from '../settings/rules/workWindow';
import { AppIcon } from '../data/AppIcon';
import { clockStore, useLiveStore } from '../data/liveStores';
import { useProfileSummary } from '../data/profileSummary';
import { projectById } from '../data/projectModel';
import { formatMinutesShort } from '../data/rangeAggregates';
import { placeTimelineCard, slotLabel, type CardPlacement } from './timelinePlacement';
import './timeline.css';

export const DEFAULT_TITLE = "Today's timeline";
export const DEFAULT_EMPTY_TEXT = 'Nothing tracked yet today.';
export const CAPTION = 'As it happened: activity, apps and your check-in notes.';
export const CALENDAR_LINK = 'Sessions by project';
export const CARD_ID = 'nl-timeline-card';
const NOT_TRACKING = 'Not tracking';
const UNTRACKED = 'Untracked';
const NO_NOTE = 'No note';
const NOTHING_SINCE = 'Nothing tracked since your last session.';
const NOTHING_HERE = 'Nothing was tracked here.';
const EN_DASH = '\u2013';

export interface TodayTimelineProps {
  records: readonly SessionRecord[];
  today: string;
  spans: readonly TimelineSpan[];
  rows: readonly TimelineRow[] | null;
  openSession: (record: SessionRecord) => void;
  goCalendar?: () => void;
  minSessionMs?: number;
  /** A fixed "now" for a past day; absent means live. */
  nowMs?: number;
  title?: string;
  emptyText?: string;
}

type Hovered = { item: TimelineSlot | TimelineGap; element: HTMLElement; pointerX: number | null };

const pct = (value: number) => `${Math.min(100, Math.max(0, value))}%`;

function minutesText(minutes: number): string {
  return minutes > 0 && minutes < 0.5 ? '<1m' : formatMinutesShort(minutes);
}

function rangeText(startMs: number, endMs: number, today: string, format: TimeFormat, live = false): string {
  const dayStart = dateKeyStartMs(today);
  if (live) return `${formatTimeOfDay(startMs, format)}${EN_DASH}now`;
  return formatMinutesRange((startMs - dayStart) / MINUTE_MS, (endMs - dayStart) / MINUTE_MS, format);
}

const slotMinutes = (slot: TimelineSlot) => slot.minutes;
const gapTitle = (gap: TimelineGap) => (gap.trailing ? NOT_TRACKING : UNTRACKED);

function SlotCard({ slot, today, format }: { slot: TimelineSlot; today: string; format: TimeFormat }) {
  const { lines, noted } = noteLinesOf(slot);
  const projects = new Map<string, { name: string; color: string; minutes: number }>();
  for (const { id, minutes } of slot.projects) {
    // A project the model does not know reads as Unassigned.
    const project = projectById(id);
    const held = projects.get(project.id);
    if (held) held.minutes += minutes;
    else projects.set(project.id, { name: project.name, color: project.color, minutes });
  }
  const split = [
    { key: 'productive', label: 'Active', minutes: slot.active },
    { key: 'idle', label: 'Idle', minutes: slot.idle },
    { key: 'break', label: 'Break', minutes: slot.break },
  ];
  const apps = topApps(
    slot.apps.map((app) => ({ id: app.id, name: app.name, iconKey: app.iconKey, minutes: app.tracked, tracked: app.tracked })),
    CARD_APPS,
  );
  const restMinutes = slot.apps.reduce((sum, app) => sum + app.tracked, 0) - apps.shown.reduce((sum, app) => sum + app.tracked, 0);
  const shownLines = lines.slice(-CARD_NOTE_LINES);
  const earlier = lines.length - shownLines.length;
  const notesLabel = slot.description ? 'Also noted' : lines.length === 1 ? 'Note' : 'Notes';
  return (
    <>
      <div className="nl-tlc-head">
        <p className="nl-tlc-title">
          {slot.description && <PenLine size={14} aria-hidden="true" />}
          <span>{slot.title}</span>
        </p>
        <p className="nl-tlc-range">
          {rangeText(slot.startMs, slot.endMs, today, format, slot.isLive)} · {minutesText(slotMinutes(slot))}
        </p>
        {noted && <p className="nl-tlc-covers">The note covers {rangeText(noted.startMs, noted.endMs, today, format)}</p>}
      </div>
      <ul className="nl-tlc-projects">
        {[...projects.entries()].map(([id, project]) => (
          <li key={id}>
            <span className="nl-dot" style={{ background: project.color }} />
            <span>{project.name}</span>
            {projects.size > 1 && <span className="nl-tlc-num">{minutesText(project.minutes)}</span>}
          </li>
        ))}
      </ul>
      <div className="nl-tlc-split">
        <div className="nl-tlc-bar" aria-hidden="true">
          {split
            .filter((part) => part.minutes > 0)
            .map((part) => (
              <span key={part.key} className={`is-${part.key}`} style={{ width: pct(slot.minutes > 0 ? (part.minutes / slot.minutes) * 100 : 0) }} />
            ))}
        </div>
        <ul>
          {split.map((part) => (
            <li key={part.key} className={`is-${part.key}${part.minutes > 0 ? '' : ' is-empty'}`}>
              <span className="nl-tlc-swatch" />
              <span>{part.label}</span> <span className="nl-tlc-num">{minutesText(part.minutes)}</span>
            </li>
          ))}
        </ul>
      </div>
      {apps.shown.length > 0 && (
        <section className="nl-tlc-apps">
          <h4>Apps</h4>
          <ul>
            {apps.shown.map((app) => (
              <li key={app.id}>
                <AppIcon name={app.name} iconKey={app.iconKey} size={16} />
                <span className="nl-tlc-app-name">{app.name}</span>
                <span className="nl-tlc-num">{minutesText(app.tracked)}</span>
              </li>
            ))}
          </ul>
          {apps.more > 0 && (
            <p className="nl-tlc-more">
              {apps.more} more {apps.more === 1 ? 'app' : 'apps'}
              {restMinutes >= 0.5 ? ` · ${minutesText(restMinutes)}` : ''}
            </p>
          )}
        </section>
      )}
      {shownLines.length > 0 && (
        <section className="nl-tlc-notes">
          <h4>{notesLabel}</h4>
          {earlier > 0 && <p className="nl-tlc-more">{earlier} earlier</p>}
          <ul>
            {shownLines.map((line) => (
              <li key={`${line.span.id}:${line.startMs}`}>
                <span className="nl-tlc-when">
                  {line.span.kind === 'check_in'
                    ? rangeText(line.startMs, line.endMs, today, format)
                    : formatTimeOfDay(line.span.atMs, format)}
                </span>
                <span className="nl-tlc-text">{line.text}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
      {!slot.description && lines.length === 0 && <p className="nl-tlc-none">{NO_NOTE}</p>}
    </>
  );
}

function GapCard({ gap, today, format }: { gap: TimelineGap; today: string; format: TimeFormat }) {
  const notes = gap.notes.filter((span) => noteText(span)).slice(-CARD_NOTE_LINES);
  return (
    <>
      <div className="nl-tlc-head">
        <p className="nl-tlc-title">
          <span>{gapTitle(gap)}</span>
        </p>
        <p className="nl-tlc-range">
          {rangeText(gap.startMs, gap.endMs, today, format)} · {minutesText(gap.minutes)}
        </p>
      </div>
      {notes.length > 0 ? (
        <section className="nl-tlc-notes">
          <h4>Notes</h4>
          <ul>
            {notes.map((span) => (
              <li key={span.id}>
                <span className="nl-tlc-when">{formatTimeOfDay(span.atMs, format)}</span>
                <span className="nl-tlc-text">{noteText(span)}</span>
              </li>
            ))}
          </ul>
        </section>
      ) : (
        <p className="nl-tlc-none">{gap.trailing ? NOTHING_SINCE : NOTHING_HERE}</p>
      )}
    </>
  );
}

function HoverCard({ hovered, frame, today, format }: { hovered: Hovered; frame: HTMLElement | null; today: string; format: TimeFormat }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<CardPlacement | null>(null);
  useLayoutEffect(() => {
    const card = ref.current;
    if (!card) return;
    const anchor = hovered.element.getBoundingClientRect();
    const box = frame?.getBoundingClientRect() ?? null;
    setPlace(
      placeTimelineCard({
        anchor,
        pointerX: hovered.pointerX,
        frame: box,
        viewport: { width: window.innerWidth, height: window.innerHeight },
        cardHeight: card.getBoundingClientRect().height,
      }),
    );
  }, [hovered, frame]);
  const style: CSSProperties = place
    ? { left: place.left, top: place.top, width: place.width }
    : { left: 0, top: 0, width: Math.min(292, window.innerWidth - 24), visibility: 'hidden' };
  const item = hovered.item;
  return createPortal(
    <div ref={ref} id={CARD_ID} role="tooltip" className={`nl-timeline-card${place?.above ? ' is-above' : ''}`} style={style}>
      {item.kind === 'slot' ? <SlotCard slot={item} today={today} format={format} /> : <GapCard gap={item} today={today} format={format} />}
    </div>,
    document.body,
  );
}

function useWidth(element: HTMLElement | null): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    const read = () => setWidth(element.getBoundingClientRect().width);
    read();
    if (typeof ResizeObserver === 'function') {
      const observer = new ResizeObserver(read);
      observer.observe(element);
      return () => observer.disconnect();
    }
    window.addEventListener('resize', read);
    return () => window.removeEventListener('resize', read);
  }, [element]);
  return width;
}

function scheduleOf(value: unknown): WorkSchedule | null {
  if (value && typeof value === 'object') return value as WorkSchedule;
  if (typeof value !== 'string' || !value) return null;
  try {
    return JSON.parse(value) as WorkSchedule;
  } catch {
    return null;
  }
}

export function TodayTimeline({
  records,
  today,
  spans,
  rows,
  openSession,
  goCalendar,
  minSessionMs,
  nowMs,
  title = DEFAULT_TITLE,
  emptyText = DEFAULT_EMPTY_TEXT,
}: TodayTimelineProps) {
  const profile = useProfileSummary();
  const format = profile.timeFormat;
  const schedule = profile.user?.work_schedule;
  const work = useMemo(() => scheduleWindowFor(scheduleOf(schedule), dateKeyNoon(today)), [schedule, today]);
  const clockText = useLiveStore(clockStore, (state) => state.clock);
  const live = nowMs === undefined;
  // Live: "now" moves when the clock text does, once a minute.
  const now = useMemo(() => nowMs ?? Date.now(), [nowMs, clockText]); // eslint-disable-line react-hooks/exhaustive-deps
  const model = useMemo(
    () => buildDayTimeline({ records, spans, rows, nowMs: now, today, workWindow: work, minSessionMs }),
    [records, spans, rows, now, today, work?.startMinutes, work?.endMinutes, minSessionMs], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const { frame, slots, gaps } = model;
  const span = frame.endMs - frame.startMs;
  const at = (ms: number) => ((ms - frame.startMs) / span) * 100;
  const [track, setTrack] = useState<HTMLDivElement | null>(null);
  const [section, setSection] = useState<HTMLElement | null>(null);
  const trackWidth = useWidth(track);
  const [hovered, setHovered] = useState<Hovered | null>(null);
  const close = useCallback(() => setHovered(null), []);
  const noted = slots.some((slot) => slot.description);

  useEffect(() => {
    if (!hovered) return;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && close();
    const content = document.getElementById('page-content');
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', close);
    content?.addEventListener('scroll', close);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', close);
      content?.removeEventListener('scroll', close);
    };
  }, [hovered, close]);

  // A slot that left the model takes its card with it.
  const current = hovered && [...slots, ...gaps].find((item) => item.key === hovered.item.key);
  const shown = hovered && current ? { ...hovered, item: current } : null;

  const hover = (item: TimelineSlot | TimelineGap) => (event: MouseEvent<HTMLElement>) => {
    const element = event.currentTarget;
    setHovered((held) =>
      held && held.item.key === item.key && held.element === element && held.pointerX === event.clientX ? held : { item, element, pointerX: event.clientX },
    );
  };

  const frameRect = (section?.closest('.nl-page-card') as HTMLElement | null) ?? section;
  const nowPct = at(now);
  const showNow = live && now >= frame.startMs && now <= frame.endMs;
  const record = (id: string) => records.find((r) => r.id === id);

  return (
    <section className="nl-page-card nl-timeline" aria-label={title} ref={setSection}>
      <header className="nl-timeline-head">
        <div>
          <h2>{title}</h2>
          <p className="nl-caption">
            {CAPTION}
            {goCalendar && (
              <>
                {' '}
                <button type="button" className="nl-link" onClick={goCalendar}>
                  {CALENDAR_LINK}
                </button>
              </>
            )}
          </p>
        </div>
        <ul className="nl-timeline-legend">
          <li className="is-productive">Active</li>
          <li className="is-idle">Idle</li>
          <li className="is-break">Break</li>
          <li className="is-untracked">Untracked</li>
          {noted && (
            <li className="is-note">
              <PenLine size={12} aria-hidden="true" />
              Note
            </li>
          )}
        </ul>
      </header>
      <div className={`nl-timeline-track${shown ? ' is-hovering' : ''}`} ref={setTrack} onMouseLeave={close}>
        {Array.from({ length: frame.hours + 1 }, (_, i) => (
          <span key={i} className="nl-tl-grid" style={{ left: pct((i / Math.max(1, frame.hours)) * 100) }} aria-hidden="true" />
        ))}
        {gaps.map((gap) => (
          <div
            key={gap.key}
            className={`nl-tl-gap${gap.trailing ? ' is-trailing' : ''}${shown && shown.item.key !== gap.key ? ' is-dim' : ''}`}
            role="img"
            aria-label={`${gapTitle(gap)}, ${rangeText(gap.startMs, gap.endMs, today, format)}, ${minutesInWords(gap.minutes)}`}
            style={{ left: pct(at(gap.startMs)), width: pct(at(gap.endMs) - at(gap.startMs)) }}
            onMouseEnter={hover(gap)}
            onMouseMove={hover(gap)}
          />
        ))}
        {slots.map((slot) => {
          const left = at(slot.startMs);
          const width = Math.max(0, Math.min(100, at(slot.endMs)) - Math.max(0, left));
          const label = slotLabel(slot, (width / 100) * trackWidth);
          const classes = [
            'nl-tl-slot',
            `is-${slot.type}`,
            slot.description && 'is-noted',
            !slot.description && !slot.app && 'is-state',
            slot.isLive && 'is-live',
            label.icon && !label.text && 'is-icon-only',
            shown && shown.item.key !== slot.key && 'is-dim',
          ]
            .filter(Boolean)
            .join(' ');
          const words = `${slot.title}, ${rangeText(slot.startMs, slot.endMs, today, format, slot.isLive)}, ${minutesInWords(slot.minutes)}`;
          const inside = (ms: number) => ((ms - slot.startMs) / Math.max(1, slot.endMs - slot.startMs)) * 100;
          return (
            <button
              key={slot.key}
              type="button"
              className={classes}
              data-slot={slot.key}
              style={{ left: pct(left), width: pct(width) }}
              aria-label={slot.description ? words : `${words}, no note`}
              aria-describedby={shown?.item.key === slot.key ? CARD_ID : undefined}
              onMouseEnter={hover(slot)}
              onMouseMove={hover(slot)}
              onFocus={(event) => setHovered({ item: slot, element: event.currentTarget, pointerX: null })}
              onBlur={close}
              onClick={() => {
                const target = record(slot.recordId);
                if (target) openSession(target);
              }}
            >
              <span className="nl-tl-fill" aria-hidden="true">
                {slot.parts.map((part) => (
                  <span
                    key={part.startMs}
                    className={`is-${part.type}`}
                    style={{ left: pct(inside(part.startMs)), width: pct(inside(part.endMs) - inside(part.startMs)) }}
                  />
                ))}
              </span>
              <span className="nl-tl-underline" aria-hidden="true">
                {slot.parts.map((part) => (
                  <span
                    key={part.startMs}
                    className={`is-${part.type}`}
                    style={{ left: pct(inside(part.startMs)), width: pct(inside(part.endMs) - inside(part.startMs)) }}
                  />
                ))}
              </span>
              {(label.icon || label.text) && (
                <span className="nl-tl-label" aria-hidden="true">
                  {label.icon === 'pen' && <PenLine size={14} className="nl-tl-pen" />}
                  {label.icon === 'app' && slot.app && <AppIcon name={slot.app.name} iconKey={slot.app.iconKey} size={16} />}
                  {label.text && <span className="nl-tl-title">{slot.title}</span>}
                </span>
              )}
            </button>
          );
        })}
        {slots.length === 0 && <p className="nl-timeline-empty">{emptyText}</p>}
        {showNow && (
          <span
            className={`nl-tl-now${nowPct < 6 ? ' is-start' : nowPct > 94 ? ' is-end' : ''}`}
            style={{ left: pct(nowPct) }}
          >
            <span className="nl-tl-now-label">{formatTimeOfDay(now, format)}</span>
          </span>
        )}
      </div>
      <div className="nl-timeline-axis" aria-hidden="true">
        {frame.ticks.map((hour, i) => (
          <span
            key={hour}
            className={`nl-tl-tick${i === 0 || i === frame.ticks.length - 1 ? ' is-edge' : ''}`}
            style={{ left: pct(((hour * 60 - frame.start) / (frame.end - frame.start)) * 100) }}
          >
            {formatHourLabel(hour, format)}
          </span>
        ))}
      </div>
      {shown && <HoverCard hovered={shown} frame={frameRect} today={today} format={format} />}
    </section>
  );
}

export default TodayTimeline;
