// The calendar's editor of one planned task: name, project, time on a slider, status and delete;
// for a block fed from an outside calendar only where it comes from. It hangs beside the item's
// card (or where it was opened, while the card is not drawn) and follows it through scrolls.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { CalendarDays, X } from 'lucide-react';
import { deleteTask, scheduleTask, type TaskStatus } from '../../../services/localDb/plan';
import { ProjectSelect, type ProjectOption } from '../../controls/ProjectSelect';
import { TimeBar } from '../../controls/TimeBar';
import { placeFloating, visibleAnchorRect, type Box } from '../../kit/placement';
import { TITLE_MAX } from '../../tasks/boardRules';
import { taskFieldEdits } from '../../tasks/taskEdits';
import { isoToMinute, itemRange, itemsOfDay, minuteToIso, resolvePlanOverlap, type MinuteRange, type OverlapKind, type TimeBarEdge } from '../planGeometry';
import { usePlanContext, type PlanContextValue, type PlanItem } from '../planContext';
import { rangeTimeText } from './planCover';
import { PLANNED_ALREADY } from './planGesture';
import { errorText } from './PlanLayer';
import '../../tasks/tasks.css';
import './plan.css';

export const EDITOR_WIDTH = 344;
export const EDITOR_STATUSES: ReadonlyArray<{ status: TaskStatus; label: string }> = [
  { status: 'todo', label: 'To do' },
  { status: 'doing', label: 'Doing' },
  { status: 'done', label: 'Done' },
];
const SIDES = ['right', 'left', 'bottom', 'top'] as const;
const DAY_MINUTES = 1440;
const EDGE_KIND: Record<TimeBarEdge, OverlapKind> = { move: 'move', start: 'resize-start', end: 'resize-end' };

function cardOf(itemId: string, date: string): Element | null {
  for (const lane of document.querySelectorAll('.cal-lane[data-day]')) {
    if (lane.getAttribute('data-day') !== date) continue;
    for (const card of lane.querySelectorAll('[data-plan-id]')) if (card.getAttribute('data-plan-id') === itemId) return card;
  }
  return null;
}

/** The editor of the plan context's target; nothing while the target's item is not planned. */
export function PlanEditor() {
  const plan = usePlanContext();
  const target = plan?.editor ?? null;
  const item = target ? plan?.blocks.find((candidate) => candidate.id === target.blockId) : undefined;
  if (!plan || !target || !item) return null;
  return <EditorPanel key={`${target.date}:${item.id}`} plan={plan} item={item} />;
}

function EditorPanel({ plan, item }: { plan: PlanContextValue; item: PlanItem }) {
  const target = plan.editor!;
  const panelRef = useRef<HTMLDivElement>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const pressedInside = useRef(false);
  const [placed, setPlaced] = useState<{ x: number; y: number; side: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const task = item.task;
  const [draft, setDraft] = useState(task?.title ?? item.title ?? '');
  const planRef = useRef(plan);
  planRef.current = plan;
  const close = useCallback(() => planRef.current.setEditor(null), []);

  // A stored title that changes after a reload resets the field.
  useEffect(() => setDraft(task?.title ?? item.title ?? ''), [task?.title, item.title]);

  const { anchor, date, focusTitle } = target;
  const place = useCallback(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const card = cardOf(item.id, date);
    const box: Box = card ? visibleAnchorRect(card) : { left: anchor.left, top: anchor.top, right: anchor.left + anchor.width, bottom: anchor.top + anchor.height };
    const next = placeFloating(box, { width: panel.offsetWidth, height: panel.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }, { sides: SIDES });
    setPlaced((held) => (held && held.x === next.x && held.y === next.y && held.side === next.side ? held : next));
  }, [item.id, date, anchor.left, anchor.top, anchor.width, anchor.height]);

  useLayoutEffect(() => {
    place();
    // The card may be drawn, or moved, only once the reload lands.
    const frame = requestAnimationFrame(place);
    window.addEventListener('scroll', place, true);
    window.addEventListener('resize', place);
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
    if (panelRef.current) observer?.observe(panelRef.current);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      window.removeEventListener('scroll', place, true);
      window.removeEventListener('resize', place);
    };
  }, [place]);

  // Re-placed after every change of the plan, since the card may have moved.
  useLayoutEffect(() => place(), [plan.blocks, place]);

  useEffect(() => {
    if (!focusTitle) return;
    const frame = requestAnimationFrame(() => {
      titleRef.current?.focus({ preventScroll: true });
      titleRef.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, [focusTitle]);

  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      const inside = pressedInside.current;
      pressedInside.current = false;
      if (inside) return;
      // Another card re-targets the editor through its own press.
      if (event.target instanceof Element && event.target.closest('[data-plan-id]')) return;
      close();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      // Goes no further: no other Escape handler of the page closes something else as well.
      event.preventDefault();
      event.stopImmediatePropagation();
      close();
    };
    document.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [close]);

  const run = async (call: () => Promise<unknown>, label: string, after?: () => void) => {
    setBusy(true);
    try {
      await call();
    } catch (error) {
      planRef.current.say(`${label}: ${errorText(error)}`);
      return;
    } finally {
      setBusy(false);
    }
    planRef.current.refresh();
    after?.();
  };

  const options = useMemo<ProjectOption[]>(() => {
    const list = plan.projects.map((project) => ({ id: project.id, name: project.name, color: project.color }));
    const own = item.projectId ? plan.projectOf(item.projectId) : null;
    if (own && own.status !== 'unassigned' && !list.some((option) => option.id === own.id)) list.push({ id: own.id, name: own.name, color: own.color });
    return list;
  }, [plan, item.projectId]);

  const heading = task?.title || item.title.trim() || 'Calendar event';
  const range: MinuteRange = { startMinute: isoToMinute(item.startTime, date), endMinute: isoToMinute(item.endTime, date) };
  const timeText = rangeTimeText(date, range, plan.timeFormat);

  const panel = (body: React.ReactNode) =>
    createPortal(
      <div
        ref={panelRef}
        role="dialog"
        aria-label={`Edit ${heading}`}
        className="nl-task-popover nl-popover plan-editor"
        data-side={placed?.side}
        style={{ position: 'fixed', width: EDITOR_WIDTH, left: placed?.x ?? 0, top: placed?.y ?? 0, visibility: placed ? 'visible' : 'hidden' }}
        onPointerDown={() => void (pressedInside.current = true)}
      >
        {body}
      </div>,
      document.body,
    );

  const closeButton = (
    <button type="button" className="nl-task-icon-button" aria-label="Close" onClick={close}>
      <X size={16} aria-hidden="true" />
    </button>
  );

  if (!task) {
    return panel(
      <>
        <div className="nl-task-popover-head plan-editor-head">
          <h2 className="plan-editor-title">{item.title.trim() || 'Calendar event'}</h2>
          {closeButton}
        </div>
        <p className="plan-editor-note">
          <CalendarDays size={14} aria-hidden="true" />
          {`${timeText}, from your calendar. It changes there.`}
        </p>
      </>,
    );
  }

  const { saveTitle, chooseProject } = taskFieldEdits(task, draft, setDraft, run);

  const commitTime = (next: MinuteRange, edge: TimeBarEdge) => {
    const others = itemsOfDay(plan.blocks, date)
      .filter((other) => other.id !== item.id)
      .map((other) => itemRange(other, date));
    const resolved = resolvePlanOverlap(EDGE_KIND[edge], next, others);
    // The bar holds one day: a gap found only on another day is no gap for it.
    if (!resolved || resolved.startMinute < 0 || resolved.endMinute > DAY_MINUTES) {
      plan.say(PLANNED_ALREADY);
      return;
    }
    // moveTo reloads the plan itself.
    const write = () => planRef.current.moveTo(item, minuteToIso(date, resolved.startMinute), minuteToIso(date, resolved.endMinute));
    setBusy(true);
    write()
      .catch((error: unknown) => planRef.current.say(`The time could not be saved: ${errorText(error)}`))
      .finally(() => setBusy(false));
  };

  const chooseStatus = (status: TaskStatus) => {
    if (status === task.status) return;
    void run(
      () => scheduleTask({ id: task.id, plannedDate: task.plannedDate, startTime: task.startTime, endTime: task.endTime, status }),
      'The status could not be saved',
    );
  };

  const remove = () => {
    close();
    void run(() => deleteTask(task.id), 'The task could not be deleted', () => planRef.current.say('Task deleted'));
  };

  const own = plan.projectOf(task.projectId);
  return panel(
    <>
      <div className="nl-task-popover-head">
        <label className="nl-task-field">
          <span className="nl-task-field-label">Task</span>
          <input
            ref={titleRef}
            type="text"
            value={draft}
            maxLength={TITLE_MAX}
            placeholder="What is the task?"
            onChange={(event) => setDraft(event.target.value)}
            onBlur={saveTitle}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                titleRef.current?.blur();
              }
            }}
          />
        </label>
        {closeButton}
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Project</span>
        <ProjectSelect value={task.projectId} options={options} onChange={chooseProject} disabled={busy} />
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Time</span>
        <TimeBar
          key={`${date}:${item.id}`}
          range={range}
          date={date}
          format={plan.timeFormat}
          colour={own.status !== 'unassigned' ? own.color : null}
          disabled={busy}
          onCommit={commitTime}
        />
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Status</span>
        <div role="radiogroup" aria-label="Status" className="nl-task-segments">
          {EDITOR_STATUSES.map(({ status, label }) => (
            <button
              key={status}
              type="button"
              role="radio"
              aria-checked={task.status === status}
              className="nl-task-segment"
              disabled={busy}
              onClick={() => chooseStatus(status)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="nl-task-popover-foot">
        <button type="button" className="nl-task-delete" onClick={remove}>
          Delete task
        </button>
      </div>
    </>,
  );
}
