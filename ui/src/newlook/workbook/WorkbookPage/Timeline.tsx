// The day as it happened: sessions with their apps and notes, untracked gaps and loose notes.
import type { ReactNode } from 'react';
import { Icon } from '../../../components/Icon';
import { AppIcon } from '../../data/AppIcon';
import { clockLabel, durationLabel, type LooseNote, type PlacedNote, type WorkbookBlock, type WorkbookDay } from '../workbookDay';

export const BREAK_BAR = '#f5b73b';
export const PLAIN_BAR = '#a49587';
const EN_DASH = '\u2013';
const BADGE_MIN_SECONDS = 60;

export interface ProjectLook {
  id: string;
  name: string;
  color?: string;
}

export interface LiveFigures {
  sessionSeconds: number;
  idleSeconds: number;
  breakSeconds: number;
}

interface TimelineProps {
  day: WorkbookDay;
  label: string;
  projects: ReadonlyMap<string, ProjectLook>;
  iconsDir: string | null;
  live: LiveFigures;
  /** The "add" composer, drawn first. */
  addComposer: ReactNode;
  /** The edit composer in the place of the note it edits, else the note row. */
  renderNote: (note: PlacedNote | LooseNote) => ReactNode;
  empty: ReactNode;
}

export function Timeline({ day, label, projects, iconsDir, live, addComposer, renderNote, empty }: TimelineProps) {
  return (
    <section className="wb-timeline" aria-label={label}>
      {addComposer}
      {day.items.length === 0 && !addComposer && empty}
      {day.items.map((item) => {
        if (item.kind === 'gap') {
          return (
            <div key={`gap-${item.startMs}`} className="wb-gap">
              {durationLabel(item.seconds)} untracked
            </div>
          );
        }
        if (item.kind === 'note') return <div key={`note-${item.note.id}`} className="wb-loose">{renderNote(item)}</div>;
        return <Block key={`block-${item.id}`} block={item} projects={projects} iconsDir={iconsDir} live={live} renderNote={renderNote} />;
      })}
    </section>
  );
}

function Block({ block, projects, iconsDir, live, renderNote }: { block: WorkbookBlock; projects: ReadonlyMap<string, ProjectLook>; iconsDir: string | null; live: LiveFigures; renderNote: TimelineProps['renderNote'] }) {
  const isBreak = block.entryType === 'break';
  const project = block.projectId ? projects.get(block.projectId) : undefined;
  const bar = isBreak ? BREAK_BAR : project?.color || PLAIN_BAR;
  const title = isBreak ? 'Break' : project?.name || 'No project';
  const end = block.endMs === null ? 'Now' : clockLabel(block.endMs);
  const seconds = block.isLive ? live.sessionSeconds : block.durationSeconds;
  const idle = block.isLive ? live.idleSeconds : block.idleSeconds;
  const pause = block.isLive ? live.breakSeconds : block.breakSeconds;
  return (
    <article className={block.isLive ? 'wb-block wb-live' : 'wb-block'} aria-label={`${title} ${clockLabel(block.startMs)} ${EN_DASH} ${end}`}>
      <span className="wb-bar" style={{ background: bar }} aria-hidden="true" />
      <div className="wb-block-body">
        <header className="wb-block-head">
          <strong>{title}</strong>
          <span className="wb-range">
            {clockLabel(block.startMs)} {EN_DASH} {end}
          </span>
          {block.isLive && <span className="wb-badge wb-now">Now</span>}
          <span className="wb-duration">{durationLabel(seconds)}</span>
          {idle >= BADGE_MIN_SECONDS && <span className="wb-badge">Idle {durationLabel(idle)}</span>}
          {!isBreak && pause >= BADGE_MIN_SECONDS && <span className="wb-badge">Break {durationLabel(pause)}</span>}
        </header>
        {block.topApps.length > 0 && (
          <ul className="wb-apps" aria-label="Top apps">
            {block.topApps.map((app) => (
              <li key={app.appName}>
                <AppIcon name={app.appName} iconKey={app.iconKey ?? null} iconsDir={iconsDir} size={18} />
                <span>{app.appName}</span>
                <span className="wb-muted">{durationLabel(app.seconds)}</span>
              </li>
            ))}
          </ul>
        )}
        {block.sessionNote && <p className="nl-caption">{block.sessionNote}</p>}
        {block.notes.length > 0 && <div className="wb-notes">{block.notes.map((placed) => <div key={placed.note.id}>{renderNote(placed)}</div>)}</div>}
      </div>
    </article>
  );
}

interface NoteRowProps {
  note: PlacedNote | LooseNote;
  confirming: boolean;
  onEdit: () => void;
  onAskDelete: () => void;
  onDelete: () => void;
  onKeep: () => void;
}

export function NoteRow({ note, confirming, onEdit, onAskDelete, onDelete, onKeep }: NoteRowProps) {
  return (
    <div className="wb-note" data-note-id={note.note.id}>
      <span className="wb-note-time">{clockLabel(note.atMs)}</span>
      {/* Bodies come from typed text and the widget's check-ins: shown as text, never as markup. */}
      <span className="wb-note-body">{note.note.body}</span>
      {note.note.source === 'check_in' && <span className="wb-badge">Check-in</span>}
      {confirming ? (
        <span className="wb-confirm" role="group" aria-label="Confirm delete">
          <span>Delete this note?</span>
          <button type="button" className="nl-ghost wb-danger" onClick={onDelete}>
            Delete
          </button>
          <button type="button" className="nl-ghost" onClick={onKeep}>
            Keep
          </button>
        </span>
      ) : (
        <span className="wb-note-actions">
          <button type="button" className="nl-icon-button" aria-label="Edit note" title="Edit note" onClick={onEdit}>
            <Icon name="pencil" size={14} />
          </button>
          <button type="button" className="nl-icon-button" aria-label="Delete note" title="Delete note" onClick={onAskDelete}>
            <Icon name="trash" size={14} />
          </button>
        </span>
      )}
    </div>
  );
}
