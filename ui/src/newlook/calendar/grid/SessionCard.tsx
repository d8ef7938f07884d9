// One tracked session in a lane of the time grid, and the card of a run of short sessions.
import { memo, type CSSProperties, type FocusEvent, type PointerEvent, type Ref } from 'react';
import { ArrowUpRight, ChevronDown, Coffee, Layers } from 'lucide-react';
import type { TimeFormat } from '../../../services/dateKeys';
import { AppIcon } from '../../data/AppIcon';
import { projectById } from '../../data/projectModel';
import { projectTones, toneStyle } from '../projectTones';
import { SplitBar } from './SessionFacts';
import {
  UNCATEGORIZED,
  cardProjectName,
  groupCardName,
  groupTitle,
  listInRows,
  noteRows,
  sessionCardName,
  sessionLabel,
  sessionTimeText,
  sessionTitle,
  shortMinutes,
  sizeClass,
  timeRange,
  type EnrichedSession,
  type GridView,
  type SessionCardLayout,
  type SizeClass,
} from './sessionCards';
import { formatTimeOfDay } from '../../../services/dateKeys';

export interface CardEvents {
  onHover: (key: string, element: HTMLElement, immediate: boolean) => void;
  onLeave: (key: string) => void;
  onPress: () => void;
}

interface CommonProps {
  card: SessionCardLayout;
  view: GridView;
  format: TimeFormat;
  iconsDir: string | null;
  events: CardEvents;
}

const LANE_GEOMETRY: Record<GridView, { inset: number; gap: number; taskInset: number }> = {
  day: { inset: 6, gap: 4, taskInset: 8 },
  week: { inset: 4, gap: 3, taskInset: 10 },
};

/** Where a card sits across its lane: its share of the lane, or in a task the right 62 % (Day) or the whole lane (Week). */
export function cardBox(card: SessionCardLayout, view: GridView, task: boolean): CSSProperties {
  const { inset, gap, taskInset } = LANE_GEOMETRY[view];
  if (task) return view === 'day' ? { left: '38%', width: `calc(62% - ${taskInset}px)` } : { left: taskInset, width: `calc(100% - ${2 * taskInset}px)` };
  const track = `(100% - ${2 * inset}px + ${gap}px)`;
  return {
    left: `calc(${inset}px + ${track} * ${card.lane / card.lanes})`,
    width: `calc(${track} / ${card.lanes} - ${gap}px)`,
  };
}

const isReal = (id: string) => projectById(id).real;

function iconSize(view: GridView, size: SizeClass): number {
  if (view === 'week') return size === 'medium' || size === 'tall' ? 16 : 14;
  return size === 'slim' ? 16 : size === 'tall' ? 20 : 18;
}

function tonesOf(projectId: string | null): CSSProperties | undefined {
  if (!projectId) return undefined;
  const project = projectById(projectId);
  return project.real ? toneStyle(projectTones(project.color)) : undefined;
}

function hoverHandlers(key: string, events: CardEvents) {
  return {
    onPointerEnter: (event: PointerEvent<HTMLElement>) => {
      if (event.pointerType !== 'touch') events.onHover(key, event.currentTarget, false);
    },
    onPointerLeave: () => events.onLeave(key),
    onPointerDown: () => events.onPress(),
    onFocus: (event: FocusEvent<HTMLElement>) => events.onHover(key, event.currentTarget, true),
    onBlur: () => events.onLeave(key),
  };
}

function bottomLine(session: EnrichedSession): string {
  if (Math.round(session.break) >= 1) return `${Math.round(session.break)}m break included`;
  if (session.active < 0.5) return 'Away';
  return 'Active';
}

// Memoised: hovering, a panel opening or a re-read with the same layout draws no card again.
export const SessionCard = memo(function SessionCard({ card, view, format, iconsDir, events, inTask, onOpen }: CommonProps & { inTask: boolean; onOpen: (session: EnrichedSession) => void }) {
  const style = cardBox(card, view, inTask);
  const session = card.session!;
  const size = sizeClass(card.height, view);
  const label = sessionLabel(session);
  const projectName = cardProjectName(session, isReal);
  const timeText = sessionTimeText(session, format);
  const top = session.apps[0];
  const extra = session.slices.filter((slice) => slice.noted && slice.noteId !== session.describedId);
  const rows = noteRows(card.height, view);
  const log = listInRows(extra, rows);
  const slim = size === 'slim';
  const tone = tonesOf(session.projectId);
  const classes = [
    'cal-card',
    'cal-session',
    `is-${size}`,
    `is-${view}`,
    tone ? 'is-toned' : 'is-neutral',
    label.noted ? 'is-noted' : 'is-unnoted',
    session.isLive && 'is-live',
    inTask && 'is-in-task',
    view === 'week' && size === 'tall' && rows === 0 && 'is-wrapping',
  ]
    .filter(Boolean)
    .join(' ');
  const tab = <span className="cal-tab">{projectName}</span>;
  const icon = top ? <AppIcon name={top.name} iconKey={top.iconKey} iconsDir={iconsDir} size={iconSize(view, size)} /> : <Coffee size={iconSize(view, size)} aria-hidden="true" />;
  return (
    <button
      type="button"
      className={classes}
      data-key={card.key}
      style={{ ...style, ...tone, top: card.top, height: card.height }}
      aria-label={sessionCardName(session, projectName, format)}
      onClick={() => onOpen(session)}
      {...hoverHandlers(card.key, events)}
    >
      {!slim && tab}
      <span className="cal-card-head">
        <span className="cal-card-icon" aria-hidden="true">
          {icon}
        </span>
        <span className="cal-card-label">{label.text}</span>
        {slim && tab}
        {slim && view === 'day' && <span className="cal-card-time is-inline">{timeText}</span>}
        {!slim && view === 'day' && <ArrowUpRight className="cal-card-arrow" size={14} aria-hidden="true" />}
      </span>
      {!slim && (
        <span className="cal-card-time">
          {timeText}
          {view === 'day' && <span className="cal-card-duration"> · {session.durationLabel}</span>}
        </span>
      )}
      {(log.shown.length > 0 || log.more > 0) && (
        <span className="cal-card-log">
          {log.shown.map((slice) => (
            <span key={slice.key} className="cal-card-log-row">
              <span className="cal-note-time">{formatTimeOfDay(slice.point ? slice.startMs : slice.endMs, format)}</span> {slice.text}
            </span>
          ))}
          {log.more > 0 && (
            <span className="cal-card-log-row is-more">
              +{log.more} more {log.more === 1 ? 'note' : 'notes'}
            </span>
          )}
        </span>
      )}
      {view === 'day' && size === 'tall' && (
        <span className="cal-card-foot">
          <span>{bottomLine(session)}</span>
          <span className="cal-card-apps" aria-hidden="true">
            {session.apps.slice(1, 3).map((app) => (
              <AppIcon key={app.id} name={app.name} iconKey={app.iconKey} iconsDir={iconsDir} size={14} />
            ))}
            {session.apps.length > 3 && <span className="cal-num">+{session.apps.length - 3}</span>}
          </span>
        </span>
      )}
      <SplitBar parts={session} className="cal-card-split" />
    </button>
  );
});

export function groupProjectNames(projectIds: readonly string[]): string[] {
  return projectIds.map((id) => (isReal(id) ? projectById(id).name : UNCATEGORIZED));
}

export const GroupCard = memo(function GroupCard({
  card,
  view,
  format,
  events,
  open,
  panelId,
  buttonRef,
  onToggle,
}: Omit<CommonProps, 'iconsDir'> & { open: boolean; panelId: string; buttonRef?: Ref<HTMLButtonElement>; onToggle: (key: string, byKeyboard: boolean, element: HTMLElement) => void }) {
  const style = cardBox(card, view, false);
  const group = card.group!;
  const size = sizeClass(card.height, view);
  const slim = size === 'slim';
  const projects = groupProjectNames(group.projectIds);
  const tone = group.projectIds.length === 1 ? tonesOf(group.projectIds[0]!) : undefined;
  const rows = noteRows(card.height, view);
  const members = listInRows(group.members as EnrichedSession[], rows);
  const parts = group.members.reduce((sum, m) => ({ active: sum.active + (m.active || 0), idle: sum.idle + (m.idle || 0), break: sum.break + (m.break || 0) }), {
    active: 0,
    idle: 0,
    break: 0,
  });
  const listProjects = (view === 'week' && (size === 'medium' || size === 'tall')) || projects.length > 1;
  const narrow = view === 'week';
  const classes = ['cal-card', 'cal-group', `is-${size}`, `is-${view}`, tone ? 'is-toned' : 'is-neutral', open && 'is-open'].filter(Boolean).join(' ');
  return (
    <button
      type="button"
      ref={buttonRef}
      className={classes}
      data-key={card.key}
      style={{ ...style, ...tone, top: card.top, height: card.height }}
      aria-label={groupCardName(group, projects, format)}
      aria-haspopup="dialog"
      aria-expanded={open}
      aria-controls={open ? panelId : undefined}
      onClick={(event) => onToggle(card.key, event.detail === 0, event.currentTarget)}
      {...hoverHandlers(card.key, events)}
    >
      <span className="cal-card-head">
        <Layers className="cal-card-icon" size={14} aria-hidden="true" />
        <span className="cal-card-label">{narrow ? `${group.count} short` : groupTitle(group)}</span>
        {!(slim && view === 'week') && <ChevronDown className="cal-card-chevron" size={14} aria-hidden="true" />}
      </span>
      {slim ? (
        <span className="cal-card-time is-inline">{timeRange(group.startMs, group.endMs, format)}</span>
      ) : (
        <span className="cal-card-time">
          {timeRange(group.startMs, group.endMs, format)}
          {view === 'day' && <span className="cal-card-duration"> · {shortMinutes(group.minutes)}</span>}
        </span>
      )}
      {listProjects && !slim && <span className="cal-card-projects">{projects.join(' · ')}</span>}
      {(members.shown.length > 0 || members.more > 0) && (
        <span className="cal-card-log">
          {members.shown.map((m) => (
            <span key={m.id} className="cal-card-log-row">
              <span className="cal-note-time">{formatTimeOfDay(m.startMs, format)}</span> {sessionTitle(m)}
            </span>
          ))}
          {members.more > 0 && <span className="cal-card-log-row is-more">+{members.more} more</span>}
        </span>
      )}
      <SplitBar parts={parts} className="cal-card-split" />
    </button>
  );
});
