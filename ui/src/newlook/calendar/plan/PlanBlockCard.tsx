// One planned item on a day lane: a task with its checkbox and the fill of what was tracked in it,
// or a block fed from an outside calendar with its status line and checklist. Presses report the
// gesture kind to the layer; the card itself never writes.
import { memo, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';
import { CalendarDays, Check } from 'lucide-react';
import type { Box } from '../planGeometry';
import type { PlanItem } from '../planContext';
import type { ToneStyle } from '../projectTones';
import { checklistRows, type CardText, type CoverFacts } from './planCover';
import type { DragKind } from './planGesture';

export interface CardPlace {
  box: Box;
  lane: number;
  lanes: number;
}

export interface PlanBlockCardProps {
  item: PlanItem;
  place: CardPlace;
  week: boolean;
  tone: ToneStyle | undefined;
  projectName: string;
  text: CardText;
  facts: CoverFacts;
  fill: number;
  active: boolean;
  onPress: (event: PointerEvent<HTMLElement>, item: PlanItem, kind: DragKind) => void;
  onOpen: (item: PlanItem, element: HTMLElement) => void;
  onToggle: (item: PlanItem) => void;
}

const INSET = { day: 6, week: 4 };
/** Below this a card has one line: the tab and the name side by side. */
const SLIM_PX = 44;
const GAP = { day: 4, week: 3 };

/** The card's left and width as shares of the lane, so nothing is measured. */
export function laneStyle(place: CardPlace, week: boolean): CSSProperties {
  const inset = week ? INSET.week : INSET.day;
  const gap = week ? GAP.week : GAP.day;
  const lanes = Math.max(1, place.lanes);
  const usable = `(100% - ${2 * inset}px + ${gap}px)`;
  return {
    top: place.box.top,
    height: place.box.height,
    left: `calc(${inset}px + ${usable} * ${place.lane / lanes})`,
    width: `calc(${usable} / ${lanes} - ${gap}px)`,
  };
}

export const PlanBlockCard = memo(function PlanBlockCard({ item, place, week, tone, projectName, text, facts, fill, active, onPress, onOpen, onToggle }: PlanBlockCardProps) {
  const task = item.task;
  const locked = !task;
  const done = task?.status === 'done';
  const classes = [
    'plan-card',
    week ? 'is-week' : 'is-day',
    place.box.height < SLIM_PX && 'is-slim',
    tone ? 'is-toned' : 'is-neutral',
    active && 'is-active',
    locked && 'is-locked',
    facts.covered && 'is-covered',
    facts.missed && 'is-missed',
    done && 'is-done',
  ]
    .filter(Boolean)
    .join(' ');
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    onOpen(item, event.currentTarget);
  };
  const title = item.title.trim();
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={text.accessibleName}
      className={classes}
      data-plan-id={item.id}
      style={{ ...tone, ...laneStyle(place, week) }}
      onPointerDown={(event) => onPress(event, item, 'move')}
      onKeyDown={onKeyDown}
    >
      {task && facts.covered && <span className="plan-card-fill" style={{ height: `${fill}%` }} aria-hidden="true" />}
      <div className="plan-card-body">
        {task ? (
          <div className="plan-card-head">
            <span className="cal-tab">{projectName}</span>
            <span className="plan-card-task">
              <input
                type="checkbox"
                className="plan-check"
                checked={done}
                aria-label={`${done ? 'Reopen' : 'Finish'} ${title || projectName}`}
                onPointerDown={(event) => event.stopPropagation()}
                onChange={() => onToggle(item)}
              />
              <span className="plan-card-title">{text.label}</span>
            </span>
          </div>
        ) : (
          <>
            <div className="plan-card-head is-calendar">
              <CalendarDays size={12} aria-hidden="true" className="plan-card-mark" />
              <span className="cal-tab">{projectName}</span>
            </div>
            {title && <span className="plan-card-title">{title}</span>}
            <span className="plan-card-status">{text.status}</span>
            {item.tasks.length > 0 && (
              <ul className="plan-card-list">
                {checklistRows(item.tasks, place.box.height).map((row) => (
                  <li key={row.key} className={row.more ? 'is-more' : row.done ? 'is-done' : undefined}>
                    {!row.more && <Check size={10} aria-hidden="true" className="plan-card-tick" />}
                    {row.text}
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
      </div>
      {!locked && (
        <>
          <span className="plan-grip is-start" aria-hidden="true" onPointerDown={(event) => onPress(event, item, 'resize-start')} />
          <span className="plan-grip is-end" aria-hidden="true" onPointerDown={(event) => onPress(event, item, 'resize-end')} />
        </>
      )}
    </div>
  );
});
