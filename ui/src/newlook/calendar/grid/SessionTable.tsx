// The List view: the day's sessions of a minute or more as rows, runs of short ones folded into a
// group row that opens to its members.
import { Fragment, useEffect, useMemo, useRef, useState } from 'react';
import { ArrowUpRight, ChevronDown, ChevronRight } from 'lucide-react';
import type { TimeFormat } from '../../../services/dateKeys';
import type { AppMinutes } from '../../../services/timeline/sessionAdapter';
import { groupShortSessions, itemDetail, topApps, visibleSessions, type SessionGroup } from '../../../services/timeline/sessionSegmentation';
import { AppIcon } from '../../data/AppIcon';
import { useIconsDir } from '../../data/dataHooks';
import { useTimeFormat } from '../../data/profileSummary';
import { projectById } from '../../data/projectModel';
import { Floating } from '../../kit/Floating';
import { createHoverIntent, type HoverIntent } from '../../kit/hoverIntent';
import { Tooltip } from '../../kit/Tooltip';
import { FactsCard } from './SessionFacts';
import { UNCATEGORIZED, groupTitle, sessionLabel, sessionTimeText, sessionTitle, shortMinutes, timeRange, type EnrichedSession, type NoteSpan } from './sessionCards';
import './grid.css';

export interface SessionTableProps {
  sessions: readonly EnrichedSession[];
  openDrawer: (content: { kind: string; value?: unknown }) => void;
  spans: readonly NoteSpan[];
  /** An empty busy table while the sessions are first read. */
  loading?: boolean;
}

function ProjectTag({ id }: { id: string }) {
  const project = projectById(id);
  return (
    <span className="cal-project-tag">
      <span className="nl-dot" style={{ background: project.color }} aria-hidden="true" />
      {project.real ? project.name : UNCATEGORIZED}
    </span>
  );
}

function AppIcons({ apps, iconsDir }: { apps: readonly AppMinutes[]; iconsDir: string | null }) {
  const top = topApps(apps, 3);
  if (top.shown.length === 0) return <span className="cal-none">—</span>;
  return (
    <span className="cal-table-apps">
      {top.shown.map((app) => (
        <AppIcon key={app.id} name={app.name} iconKey={app.iconKey} iconsDir={iconsDir} size={24} />
      ))}
      {top.more > 0 && (
        <span className="cal-num" role="img" aria-label={`${top.more} more ${top.more === 1 ? 'app' : 'apps'}`}>
          {top.label}
        </span>
      )}
    </span>
  );
}

interface Hovered {
  key: string;
  element: HTMLElement;
}

function SessionRow({
  session,
  format,
  iconsDir,
  open,
  hover,
  member = false,
}: {
  session: EnrichedSession;
  format: TimeFormat;
  iconsDir: string | null;
  open: (s: EnrichedSession) => void;
  hover: (key: string) => { onPointerEnter: (e: React.PointerEvent<HTMLElement>) => void; onPointerLeave: () => void; onFocus: (e: React.FocusEvent<HTMLElement>) => void; onBlur: () => void };
  member?: boolean;
}) {
  const title = sessionTitle(session);
  const sub = [session.appName && session.appName !== title ? session.appName : null, session.detail].filter(Boolean).join(' · ');
  return (
    <tr className={`cal-row${member ? ' is-member' : ''}`} data-key={session.id}>
      <td>
        <button type="button" className="cal-row-title" onClick={() => open(session)} {...hover(session.id)}>
          <span className="cal-row-name">{title}</span>
          {sub && <span className="cal-row-sub">{sub}</span>}
        </button>
      </td>
      <td>
        <ProjectTag id={session.projectId} />
      </td>
      <td>
        <AppIcons apps={session.apps} iconsDir={iconsDir} />
      </td>
      <td className="cal-num">{sessionTimeText(session, format)}</td>
      <td className="cal-num">{session.durationLabel}</td>
      <td>
        <Tooltip text="Session details">
          <button type="button" className="cal-row-open" aria-label={`Open ${title}`} onClick={() => open(session)}>
            <ArrowUpRight size={16} aria-hidden="true" />
          </button>
        </Tooltip>
      </td>
    </tr>
  );
}

function GroupRow({
  group,
  format,
  iconsDir,
  expanded,
  toggle,
  hover,
}: {
  group: SessionGroup;
  format: TimeFormat;
  iconsDir: string | null;
  expanded: boolean;
  toggle: () => void;
  hover: (key: string) => { onPointerEnter: (e: React.PointerEvent<HTMLElement>) => void; onPointerLeave: () => void; onFocus: (e: React.FocusEvent<HTMLElement>) => void; onBlur: () => void };
}) {
  const names = group.projectIds.map((id) => (projectById(id).real ? projectById(id).name : UNCATEGORIZED));
  const detail = useMemo(() => itemDetail(group), [group]);
  const title = groupTitle(group);
  return (
    <tr className={`cal-row is-group${expanded ? ' is-expanded' : ''}`} data-key={group.key}>
      <td>
        <button type="button" className="cal-row-title" aria-expanded={expanded} onClick={toggle} {...hover(group.key)}>
          <span className="cal-row-name">
            {expanded ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
            {title}
          </span>
          <span className="cal-row-sub">
            {shortMinutes(group.minutes)} tracked · {names.join(', ')}
          </span>
        </button>
      </td>
      <td>
        {group.projectIds.length === 1 ? (
          <ProjectTag id={group.projectIds[0]!} />
        ) : (
          <span className="cal-project-tag">
            {group.projectIds.slice(0, 3).map((id) => (
              <span key={id} className="nl-dot" style={{ background: projectById(id).color }} aria-hidden="true" />
            ))}
            {group.projectIds.length} projects
          </span>
        )}
      </td>
      <td>
        <AppIcons apps={detail.apps} iconsDir={iconsDir} />
      </td>
      <td className="cal-num">{timeRange(group.startMs, group.endMs, format)}</td>
      <td className="cal-num">{shortMinutes(group.minutes)}</td>
      <td>
        <Tooltip text={expanded ? 'Hide these sessions' : 'Show these sessions'}>
          <button type="button" className="cal-row-open" aria-label={`${expanded ? 'Hide' : 'Show'} the ${group.count} short sessions`} aria-expanded={expanded} onClick={toggle}>
            {expanded ? <ChevronDown size={16} aria-hidden="true" /> : <ChevronRight size={16} aria-hidden="true" />}
          </button>
        </Tooltip>
      </td>
    </tr>
  );
}

export function SessionTable({ sessions, openDrawer, spans, loading = false }: SessionTableProps) {
  const format = useTimeFormat();
  const iconsDir = useIconsDir();
  const rows = useMemo(() => groupShortSessions(visibleSessions(sessions)), [sessions]);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [hovered, setHovered] = useState<Hovered | null>(null);
  const intent = useRef<HoverIntent<Hovered> | null>(null);
  useEffect(() => {
    const made = createHoverIntent<Hovered>(setHovered);
    intent.current = made;
    return () => made.dispose();
  }, []);
  const open = (session: EnrichedSession) => openDrawer({ kind: 'session', value: session });
  const hover = (key: string) => ({
    onPointerEnter: (event: React.PointerEvent<HTMLElement>) => {
      if (event.pointerType !== 'touch') intent.current?.show({ key, element: event.currentTarget });
    },
    onPointerLeave: () => intent.current?.hide(),
    onFocus: (event: React.FocusEvent<HTMLElement>) => intent.current?.show({ key, element: event.currentTarget }, { immediate: true }),
    onBlur: () => intent.current?.hide(),
  });
  const toggle = (key: string) =>
    setExpanded((held) => {
      const next = new Set(held);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const facts = (() => {
    if (!hovered) return null;
    for (const row of rows) {
      if (row.kind === 'group' && row.key === hovered.key) {
        const detail = itemDetail(row, null, spans);
        return (
          <FactsCard
            projects={row.projectIds.map((id) => ({ id, name: projectById(id).name, color: projectById(id).color }))}
            title={detail.title}
            timeText={timeRange(row.startMs, row.endMs, format)}
            minutes={detail.minutes}
            sessions={row.count}
            parts={detail}
            apps={detail.apps}
            iconsDir={iconsDir}
            slices={[]}
            format={format}
            hint="Click to see each session"
          />
        );
      }
      const members = row.kind === 'group' ? (row.members as EnrichedSession[]) : [row.record as EnrichedSession];
      const session = members.find((m) => m.id === hovered.key);
      if (session) {
        const detail = itemDetail(session, null, spans, { nowMs: Date.now() });
        const label = sessionLabel(session);
        const project = projectById(session.projectId);
        return (
          <FactsCard
            projects={[{ id: project.id, name: project.name, color: project.color }]}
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
    }
    return null;
  })();

  return (
    <div className="cal-table-wrap">
      <table className="cal-table" aria-label={loading ? 'Loading your sessions' : 'Sessions'} aria-busy={loading || undefined}>
        <thead>
          <tr>
            <th scope="col">Session</th>
            <th scope="col">Project</th>
            <th scope="col">Applications</th>
            <th scope="col">Time</th>
            <th scope="col">Duration</th>
            <th scope="col">
              <span className="nl-visually-hidden">Open session</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {!loading &&
            rows.map((row) =>
              row.kind === 'group' ? (
                <Fragment key={row.key}>
                  <GroupRow group={row} format={format} iconsDir={iconsDir} expanded={expanded.has(row.key)} toggle={() => toggle(row.key)} hover={hover} />
                  {expanded.has(row.key) &&
                    (row.members as EnrichedSession[]).map((m) => <SessionRow key={m.id} session={m} format={format} iconsDir={iconsDir} open={open} hover={hover} member />)}
                </Fragment>
              ) : (
                <SessionRow key={row.key} session={row.record as EnrichedSession} format={format} iconsDir={iconsDir} open={open} hover={hover} />
              ),
            )}
        </tbody>
      </table>
      {facts && hovered && (
        <Floating anchor={hovered.element} variant="cal-facts" role="tooltip" sides={['right', 'bottom', 'top', 'left']}>
          {facts}
        </Floating>
      )}
    </div>
  );
}

export default SessionTable;
