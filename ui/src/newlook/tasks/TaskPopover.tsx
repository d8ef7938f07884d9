// The tasks board's editor of one task: name, project, day and status, and delete. Each write runs
// on its own; success reloads the board, failure says only the control's label.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { deleteTask, scheduleTask, type PlanTask, type ScheduleTaskInput, type TaskStatus } from '../../services/localDb/plan';
import { placeFloating, type Box } from '../kit/placement';
import { ProjectSelect, type ProjectOption } from '../controls/ProjectSelect';
import { BOARD_COLUMNS, DAY_CHOICES, TITLE_MAX, dayChange, dayChoiceOf, statusChange } from './boardRules';
import { taskFieldEdits } from './taskEdits';
import './tasks.css';

export interface TaskPopoverProps {
  task: PlanTask;
  anchor: Box;
  projects: readonly ProjectOption[];
  today: string;
  tomorrow: string;
  onClose: () => void;
  refresh: () => void | Promise<void>;
  say: (text: string) => void;
}

const WIDTH = 320;

export function TaskPopover({ task, anchor, projects, today, tomorrow, onClose, refresh, say }: TaskPopoverProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const pressedInside = useRef(false);
  const [draft, setDraft] = useState(task.title);
  const [placed, setPlaced] = useState<{ x: number; y: number; side: string } | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  // A new task, or its stored title changing after a reload, resets the field.
  useEffect(() => setDraft(task.title), [task.id, task.title]);

  const { left, top, right, bottom } = anchor;
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const place = () => {
      const next = placeFloating({ left, top, right, bottom }, { width: panel.offsetWidth, height: panel.offsetHeight }, { width: window.innerWidth, height: window.innerHeight });
      setPlaced((held) => (held && held.x === next.x && held.y === next.y && held.side === next.side ? held : next));
    };
    place();
    window.addEventListener('resize', place);
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
    observer?.observe(panel);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', place);
    };
  }, [left, top, right, bottom]);

  useEffect(() => {
    panelRef.current?.focus({ preventScroll: true });
  }, [task.id]);

  useEffect(() => {
    // Bubble phase: a press inside the panel, or in a list it opened in its own portal, has been
    // marked by the panel's handler before this runs.
    const onPointerDown = () => {
      const inside = pressedInside.current;
      pressedInside.current = false;
      if (!inside) closeRef.current();
    };
    // Bubble phase too, so an open project list takes Escape first and keeps the panel.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      closeRef.current();
    };
    document.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, []);

  const run = async (call: () => Promise<unknown>, failure: string) => {
    try {
      await call();
    } catch {
      say(failure);
      return;
    }
    await refresh();
  };

  const schedule = (input: ScheduleTaskInput | null, failure: string) => {
    if (input) void run(() => scheduleTask(input), failure);
  };

  const { saveTitle, chooseProject } = taskFieldEdits(task, draft, setDraft, run);

  const remove = () => {
    onClose();
    void run(() => deleteTask(task.id), 'The task could not be deleted');
  };

  const dayNow = dayChoiceOf(task.plannedDate, today, tomorrow);

  return createPortal(
    <div
      ref={panelRef}
      role="dialog"
      aria-label={`Edit ${task.title}`}
      tabIndex={-1}
      className="nl-task-popover nl-popover"
      data-side={placed?.side}
      style={{ position: 'fixed', width: WIDTH, left: placed?.x ?? 0, top: placed?.y ?? 0, visibility: placed ? 'visible' : 'hidden' }}
      onPointerDown={() => void (pressedInside.current = true)}
    >
      <div className="nl-task-popover-head">
        <label className="nl-task-field">
          <span className="nl-task-field-label">Task</span>
          <input
            ref={titleRef}
            type="text"
            value={draft}
            maxLength={TITLE_MAX}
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
        <button type="button" className="nl-task-icon-button" aria-label="Close" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Project</span>
        <ProjectSelect value={task.projectId} options={projects} onChange={chooseProject} />
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Day</span>
        <div role="radiogroup" aria-label="Day" className="nl-task-segments">
          {DAY_CHOICES.map(({ choice, label }) => (
            <button
              key={choice}
              type="button"
              role="radio"
              aria-checked={dayNow === choice}
              className="nl-task-segment"
              onClick={() => schedule(dayChange(task, choice, today, tomorrow), 'The day could not be saved')}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="nl-task-row">
        <span className="nl-task-row-label">Status</span>
        <div role="radiogroup" aria-label="Status" className="nl-task-segments">
          {BOARD_COLUMNS.map(({ status, label }) => (
            <button
              key={status}
              type="button"
              role="radio"
              aria-checked={task.status === status}
              className="nl-task-segment"
              onClick={() => schedule(statusChange(task, status as TaskStatus), 'The status could not be saved')}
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
    </div>,
    document.body,
  );
}
