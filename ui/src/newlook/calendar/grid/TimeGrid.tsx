// The Day and Week time grid: hour labels and half-hour lines, one lane per day with its session
// cards, group panels and hover cards, and a slot per lane for the plan layer. Card layouts are
// worked out only when the lanes, the frame or the view change; hover, panels and scrolling reuse them.
import { useCallback, useEffect, useId, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { dateKeyNoon, formatHourLabel, type TimeFormat } from '../../../services/dateKeys';
import { itemDetail, type SessionGroup } from '../../../services/timeline/sessionSegmentation';
import { useIconsDir } from '../../data/dataHooks';
import { useTimeFormat } from '../../data/profileSummary';
import { projectById } from '../../data/projectModel';
import { Floating } from '../../kit/Floating';
import { createHoverIntent, type HoverIntent } from '../../kit/hoverIntent';
import type { TimeFrame } from '../planGeometry';
import { GroupCard, SessionCard, type CardEvents } from './SessionCard';
import { FactsCard, type FactsChip } from './SessionFacts';
import { GroupPanel } from './GroupPanel';
import {
  NO_NOTE,
  dayMonth,
  inTask,
  layoutSessionCards,
  maxShortMs,
  sessionLabel,
  sessionTimeText,
  timeRange,
  type EnrichedSession,
  type GridView,
  type LaneLayout,
  type NoteSlice,
  type NoteSpan,
  type SessionCardLayout,
} from './sessionCards';
import './grid.css';

export interface GridLane {
  date: string;
  sessions: readonly EnrichedSession[];
}

export interface TaskSlot {
  startMs: number;
  endMs: number;
}

export interface GridPlan {
  /** The plan layer drawn over a lane. */
  layer?: (day: string) => ReactNode;
  /** The Day view's lane heading. */
  heading?: (day: string) => ReactNode;
  /** The plan's task slots of a day, for cards in a task. */
  taskSlots?: (day: string) => readonly TaskSlot[];
}

export interface TimeGridProps {
  lanes: readonly GridLane[];
  loading: boolean;
  frame: TimeFrame;
  date: string;
  today: string;
  openDrawer: (content: { kind: string; value?: unknown }) => void;
  week: boolean;
  onDate: (day: string) => void;
  spans: readonly NoteSpan[];
  plan?: GridPlan;
}

// One formatter for every lane heading: a locale format made per call showed in the open's profile.
const WEEKDAY = new Intl.DateTimeFormat('en-GB', { weekday: 'short' });
const weekday = (key: string) => WEEKDAY.format(dateKeyNoon(key));
const dayNumber = (key: string) => String(dateKeyNoon(key).getDate());

function chipOf(id: string): FactsChip {
  const project = projectById(id);
  return { id: project.id, name: project.name, color: project.color };
}

function spanSlice(span: NoteSpan): NoteSlice {
  const text = String(span.note.text ?? '').trim();
  const stretch = span.kind === 'check_in' && span.endMs > span.startMs;
  return {
    key: `note:${span.id}`,
    kind: span.kind,
    point: !stretch,
    startMs: stretch ? span.startMs : span.endMs,
    endMs: span.endMs,
    text: text || NO_NOTE,
    noted: Boolean(text),
    noteId: span.id,
  };
}

function HoverFacts({ card, spans, format, iconsDir }: { card: SessionCardLayout; spans: readonly NoteSpan[]; format: TimeFormat; iconsDir: string | null }) {
  if (card.session) {
    const session = card.session;
    const detail = itemDetail(session, null, spans, { nowMs: Date.now() });
    const label = sessionLabel(session);
    return (
      <FactsCard
        projects={[chipOf(session.projectId)]}
        title={label.noted ? label.text : 'No note yet'}
        subtitle={session.appName}
        timeText={sessionTimeText(session, format)}
        minutes={detail.minutes}
        parts={detail}
        apps={detail.apps}
        iconsDir={iconsDir}
        slices={session.slices}
        format={format}
        hint="Click for the session’s details"
      />
    );
  }
  const group = card.group as SessionGroup;
  const detail = itemDetail(group, null, spans);
  return (
    <FactsCard
      projects={group.projectIds.map(chipOf)}
      title={detail.title}
      timeText={timeRange(group.startMs, group.endMs, format)}
      minutes={detail.minutes}
      sessions={group.count}
      parts={detail}
      apps={detail.apps}
      iconsDir={iconsDir}
      slices={detail.notes.map(spanSlice)}
      format={format}
      hint="Click to see each session"
    />
  );
}

interface Hovered {
  key: string;
  element: HTMLElement;
}

interface OpenPanel {
  key: string;
  element: HTMLElement;
  byKeyboard: boolean;
}

export function TimeGrid({ lanes, loading, frame, date, today, openDrawer, week, onDate, spans, plan }: TimeGridProps) {
  const view: GridView = week ? 'week' : 'day';
  const format = useTimeFormat();
  const iconsDir = useIconsDir();
  const panelId = useId();
  const layouts = useMemo(() => {
    const maxShort = maxShortMs(view, frame);
    const perLane = lanes.map((lane) => layoutSessionCards(lane.sessions, frame, lane.date, maxShort));
    const byKey = new Map<string, SessionCardLayout>();
    for (const lane of perLane) for (const [key, card] of lane.byKey) byKey.set(key, card);
    return { perLane, byKey };
  }, [lanes, frame, view]);

  const [hovered, setHovered] = useState<Hovered | null>(null);
  const [panel, setPanel] = useState<OpenPanel | null>(null);
  const panelRef = useRef<OpenPanel | null>(null);
  panelRef.current = panel;
  const intent = useRef<HoverIntent<Hovered> | null>(null);
  useEffect(() => {
    const made = createHoverIntent<Hovered>(setHovered);
    intent.current = made;
    return () => made.dispose();
  }, []);

  const events = useMemo<CardEvents>(
    () => ({
      onHover: (key, element, immediate) => {
        if (panelRef.current) return;
        const held = intent.current?.open;
        if (held && held.key === key && held.element === element) return;
        intent.current?.show({ key, element }, { immediate });
      },
      onLeave: (key) => {
        const held = intent.current?.open;
        if (!held || held.key === key) intent.current?.hide();
      },
      onPress: () => intent.current?.hide(),
    }),
    [],
  );

  const closePanel = useCallback((refocus: boolean) => {
    const open = panelRef.current;
    setPanel(null);
    if (refocus && open?.element.isConnected) open.element.focus({ preventScroll: true });
  }, []);

  const togglePanel = useCallback((key: string, byKeyboard: boolean, element: HTMLElement) => {
    intent.current?.hide();
    setPanel((open) => (open?.key === key ? null : { key, element, byKeyboard }));
  }, []);

  const openSession = useCallback((session: EnrichedSession) => openDrawer({ kind: 'session', value: session }), [openDrawer]);
  const choose = useCallback(
    (member: EnrichedSession) => {
      setPanel(null);
      openSession(member);
    },
    [openSession],
  );

  const hoverCard = hovered && !panel ? layouts.byKey.get(hovered.key) : null;
  const panelCard = panel ? layouts.byKey.get(panel.key) : null;
  const hours = Array.from({ length: frame.endHour - frame.startHour + 1 }, (_, i) => frame.startHour + i);
  const ppm = frame.height / Math.max(1, frame.span);
  const region = loading
    ? 'Loading your sessions'
    : `${week ? 'Week' : 'Day'} calendar, ${formatHourLabel(frame.startHour, format)} to ${formatHourLabel(frame.endHour, format)}`;
  const shownLanes: readonly GridLane[] = loading && !week ? [{ date, sessions: [] }] : lanes;

  return (
    <section className={`cal-grid is-${view}${loading ? ' is-loading' : ''}`} role="region" aria-label={region} aria-busy={loading || undefined}>
      <div className="cal-grid-head" style={{ '--cal-lanes': shownLanes.length } as CSSProperties}>
        <div className="cal-corner" aria-hidden="true">
          <span>Local</span>
          <span>time</span>
        </div>
        {shownLanes.map((lane) =>
          week ? (
            <button
              key={lane.date}
              type="button"
              className={`cal-lane-head${lane.date === today ? ' is-today' : ''}${lane.date === date ? ' is-selected' : ''}`}
              aria-label={`Show ${dayMonth(lane.date)}`}
              aria-current={lane.date === today ? 'date' : undefined}
              onClick={() => onDate(lane.date)}
            >
              <span className="cal-lane-weekday">{weekday(lane.date)}</span>
              <span className="cal-lane-day">{dayNumber(lane.date)}</span>
            </button>
          ) : (
            <div key={lane.date} className="cal-lane-head is-day">
              {plan?.heading?.(lane.date)}
            </div>
          ),
        )}
      </div>
      <div className="cal-grid-body" style={{ height: frame.height, '--cal-lanes': shownLanes.length } as CSSProperties}>
        <div className="cal-hours" aria-hidden="true">
          {hours.map((hour) => (
            <span key={hour} className="cal-hour" style={{ top: (hour - frame.startHour) * 60 * ppm }}>
              {formatHourLabel(hour, format)}
            </span>
          ))}
        </div>
        <div className="cal-lanes">
          <div className="cal-lines" aria-hidden="true">
            {Array.from({ length: (frame.endHour - frame.startHour) * 2 + 1 }, (_, i) => (
              <span key={i} className={`cal-line${i % 2 === 0 ? ' is-hour' : ''}`} style={{ top: i * 30 * ppm }} />
            ))}
          </div>
          {shownLanes.map((lane, index) => {
            const layout: LaneLayout | undefined = loading ? undefined : layouts.perLane[index];
            const slots = plan?.taskSlots?.(lane.date) ?? [];
            return (
              <div key={lane.date} className={`cal-lane${lane.date === today ? ' is-today' : ''}`} data-day={lane.date}>
                {plan?.layer?.(lane.date)}
                {layout?.cards.map((card) => {
                  if (card.kind === 'group') {
                    return (
                      <GroupCard
                        key={card.key}
                        card={card}
                        view={view}
                        format={format}
                        events={events}
                        open={panel?.key === card.key}
                        panelId={panelId}
                        onToggle={togglePanel}
                      />
                    );
                  }
                  const task = slots.length > 0 && inTask(card, slots);
                  return (
                    <SessionCard
                      key={card.key}
                      card={card}
                      view={view}
                      format={format}
                      iconsDir={iconsDir}
                      events={events}
                      inTask={task}
                      onOpen={openSession}
                    />
                  );
                })}
              </div>
            );
          })}
        </div>
      </div>
      {hoverCard && hovered && (
        <Floating anchor={hovered.element} variant="cal-facts" role="tooltip">
          <HoverFacts card={hoverCard} spans={spans} format={format} iconsDir={iconsDir} />
        </Floating>
      )}
      {panel && panelCard?.group && (
        <GroupPanel id={panelId} group={panelCard.group} anchor={panel.element} format={format} focusFirst={panel.byKeyboard} onClose={closePanel} onChoose={choose} />
      )}
    </section>
  );
}

export default TimeGrid;
