// A session's or a group's facts: the split bar of active, idle and break, its legend, the notes log
// and the hover card that gathers them. Notes and app names are shown as text only.
import type { TimeFormat } from '../../../services/dateKeys';
import type { AppMinutes } from '../../../services/timeline/sessionAdapter';
import { topApps } from '../../../services/timeline/sessionSegmentation';
import { AppIcon } from '../../data/AppIcon';
import { NO_NOTE, shortMinutes, sliceTime, type NoteSlice } from './sessionCards';

export interface Parts {
  active: number;
  idle: number;
  break: number;
}

const PART_NAMES = [
  ['active', 'active'],
  ['idle', 'idle'],
  ['break', 'break'],
] as const;

const positive = (m: number) => (Number.isFinite(m) && m > 0 ? m : 0);

export function SplitBar({ parts, className = '' }: { parts: Parts; className?: string }) {
  const total = positive(parts.active) + positive(parts.idle) + positive(parts.break);
  return (
    <span className={`cal-split ${className}`} aria-hidden="true">
      {total > 0 &&
        PART_NAMES.filter(([key]) => positive(parts[key]) > 0).map(([key]) => (
          <span key={key} className={`is-${key}`} style={{ flexGrow: positive(parts[key]) / total }} />
        ))}
    </span>
  );
}

/** "<minutes> active" for each part above zero, optionally with its whole-percent share. */
export function Legend({ parts, shares = false }: { parts: Parts; shares?: boolean }) {
  const total = positive(parts.active) + positive(parts.idle) + positive(parts.break);
  const shown = PART_NAMES.filter(([key]) => positive(parts[key]) > 0);
  if (shown.length === 0) return <p className="cal-legend is-empty">Nothing recorded yet</p>;
  return (
    <ul className="cal-legend">
      {shown.map(([key, name]) => (
        <li key={key} className={`is-${key}`}>
          <span className="cal-swatch" aria-hidden="true" />
          {shortMinutes(parts[key])} {name}
          {shares && total > 0 && <span className="cal-share"> {Math.round((positive(parts[key]) / total) * 100)}%</span>}
        </li>
      ))}
    </ul>
  );
}

/** The notes log: at most `limit` rows; a longer log shows its first 3, "<k> more" and its last 2. */
export function NotesLog({ slices, format, limit = 6, emptyText = NO_NOTE }: { slices: readonly NoteSlice[]; format: TimeFormat; limit?: number; emptyText?: string }) {
  if (!slices.some((slice) => slice.noted)) return <p className="cal-notes-empty">{emptyText}</p>;
  let rows: Array<NoteSlice | { more: number }> = [...slices];
  if (slices.length > limit) rows = [...slices.slice(0, 3), { more: slices.length - 5 }, ...slices.slice(-2)];
  return (
    <ul className="cal-notes-log">
      {rows.map((row) =>
        'more' in row ? (
          <li key="more" className="is-more">
            {row.more} more
          </li>
        ) : (
          <li key={row.key} className={`is-${row.kind}${row.gap ? ` is-gap-${row.gap}` : ''}`}>
            <span className="cal-note-time">{sliceTime(row, format)}</span>
            <span className="cal-note-text">{row.text}</span>
          </li>
        ),
      )}
    </ul>
  );
}

export interface FactsChip {
  id: string;
  name: string;
  color: string;
}

export interface FactsCardProps {
  projects: readonly FactsChip[];
  title: string;
  subtitle?: string | null;
  timeText: string;
  minutes: number;
  sessions?: number;
  parts: Parts;
  apps: readonly AppMinutes[];
  iconsDir?: string | null;
  slices: readonly NoteSlice[];
  format: TimeFormat;
  hint: string;
}

export function FactsCard({ projects, title, subtitle, timeText, minutes, sessions = 1, parts, apps, iconsDir, slices, format, hint }: FactsCardProps) {
  const chips = projects.slice(0, 3);
  const apps3 = topApps(apps, 3);
  return (
    <div className="cal-facts">
      <ul className="cal-facts-projects">
        {chips.map((p) => (
          <li key={p.id}>
            <span className="nl-dot" style={{ background: p.color }} aria-hidden="true" />
            {p.name}
          </li>
        ))}
        {projects.length > 3 && <li className="is-more">+{projects.length - 3}</li>}
      </ul>
      <p className="cal-facts-title">{title}</p>
      {subtitle && <p className="cal-facts-subtitle">{subtitle}</p>}
      <p className="cal-facts-time">
        {timeText} · {shortMinutes(minutes)}
        {sessions > 1 ? ` in ${sessions} sessions` : ''}
      </p>
      <SplitBar parts={parts} />
      <Legend parts={parts} />
      {apps3.shown.length > 0 && (
        <ul className="cal-facts-apps">
          {apps3.shown.map((app) => (
            <li key={app.id}>
              <AppIcon name={app.name} iconKey={app.iconKey} iconsDir={iconsDir} size={16} />
              <span>{app.name}</span>
              <span className="cal-num">{shortMinutes(app.minutes)}</span>
            </li>
          ))}
          {apps3.label && <li className="is-more">{apps3.label}</li>}
        </ul>
      )}
      <NotesLog slices={slices} format={format} />
      <p className="cal-facts-hint">{hint}</p>
    </div>
  );
}
