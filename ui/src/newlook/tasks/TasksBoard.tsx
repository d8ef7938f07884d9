// The tasks board: three status columns of the user's tasks, with ticking, dragging between
// columns, adding in "To do" and the task popover.
import { useEffect, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { createTask, scheduleTask, type PlanTask, type ScheduleTaskInput, type TaskStatus } from '../../services/localDb/plan';
import { addDaysToKey, todayKey } from '../../services/dateKeys';
import { useProjects, useTasks } from '../data/dataHooks';
import type { Box } from '../kit/placement';
import { BOARD_COLUMNS, LAST_PROJECT_KEY, TASK_DRAG_TYPE, TITLE_MAX, columnTasks, dropChange, newTaskProject, statusChange, tickStatus, type BoardFilter } from './boardRules';
import { TaskPopover } from './TaskPopover';
import './tasks.css';

export interface TasksBoardProps {
  project?: BoardFilter;
  say?: (text: string) => void;
}

const drop = () => undefined;

// A year of open tasks is thousands of cards: each column draws its first screen at once and the
// rest a slice per frame, so the board shows without waiting for cards far below the fold. The
// slices start the frame after the one that draws the first screen: begun in that frame, the first
// slice held back the next one.
export const FIRST_CARDS = 30;
const MORE_CARDS = 300;

function useShownCards(total: number): number {
  const [shown, setShown] = useState(FIRST_CARDS);
  useEffect(() => {
    if (shown >= total) return;
    const grow = () => setShown((count) => count + MORE_CARDS);
    let frame = requestAnimationFrame(() => {
      if (shown > FIRST_CARDS) grow();
      else frame = requestAnimationFrame(grow);
    });
    return () => cancelAnimationFrame(frame);
  }, [shown, total]);
  return shown;
}

function readLastProject(): string | null {
  try {
    return window.localStorage.getItem(LAST_PROJECT_KEY);
  } catch {
    return null;
  }
}

function storeLastProject(id: string): void {
  try {
    window.localStorage.setItem(LAST_PROJECT_KEY, id);
  } catch {
    // A full or refused storage only loses the preference.
  }
}

const boxOf = (element: Element): Box => {
  const { left, top, right, bottom } = element.getBoundingClientRect();
  return { left, top, right, bottom };
};

export function TasksBoard({ project = 'all', say = drop }: TasksBoardProps) {
  const { tasks, refresh } = useTasks();
  const { active, byId } = useProjects();
  const [selection, setSelection] = useState<{ id: string; anchor: Box } | null>(null);
  const [adding, setAdding] = useState(false);
  const [draft, setDraft] = useState('');
  const addInput = useRef<HTMLInputElement>(null);
  const shown = useShownCards(tasks.length);
  const today = todayKey();
  const tomorrow = addDaysToKey(today, 1);

  const changeStatus = async (input: ScheduleTaskInput | null) => {
    if (!input) return;
    try {
      await scheduleTask(input);
    } catch {
      say('The task could not be saved');
      return;
    }
    await refresh();
  };

  const closeAdd = () => {
    setDraft('');
    setAdding(false);
  };

  const add = async () => {
    const title = draft.trim().slice(0, TITLE_MAX);
    if (!title) {
      closeAdd();
      return;
    }
    setDraft('');
    const projectId = newTaskProject(project, readLastProject(), active);
    try {
      await createTask({ title, projectId, blockId: null, estimateMinutes: null });
    } catch {
      say('The task could not be added');
      return;
    }
    if (projectId) storeLastProject(projectId);
    await refresh();
  };

  const open = (task: PlanTask, element: Element) => setSelection({ id: task.id, anchor: boxOf(element) });
  const selected = selection ? tasks.find((task) => task.id === selection.id) : undefined;

  const onDrop = (event: React.DragEvent, status: TaskStatus) => {
    if (!event.dataTransfer.types.includes(TASK_DRAG_TYPE)) return;
    const { task, call } = dropChange(tasks, event.dataTransfer.getData(TASK_DRAG_TYPE), status);
    if (!task) return;
    event.preventDefault();
    void changeStatus(call);
  };

  return (
    <div className="nl-board">
      {BOARD_COLUMNS.map(({ status, label }) => {
        const cards = columnTasks(tasks, status, project);
        const isTodo = status === 'todo';
        return (
          <section
            key={status}
            role="region"
            aria-label={label}
            className={`nl-board-column is-${status}`}
            onDragOver={(event) => {
              if (!event.dataTransfer.types.includes(TASK_DRAG_TYPE)) return;
              event.preventDefault();
              event.dataTransfer.dropEffect = 'move';
            }}
            onDrop={(event) => onDrop(event, status)}
          >
            <header className="nl-board-head">
              <span className="nl-board-status-dot" aria-hidden="true" />
              <h3 className="nl-board-label">{label}</h3>
              <span className="nl-board-count">{cards.length}</span>
            </header>
            <div className="nl-board-cards">
              {cards.slice(0, shown).map((task) => {
                const owner = byId(task.projectId);
                const name = owner.real ? owner.name : 'No project yet';
                const done = task.status === 'done';
                return (
                  <div
                    key={task.id}
                    role="button"
                    tabIndex={0}
                    draggable
                    data-task-id={task.id}
                    aria-label={task.title}
                    aria-pressed={selection?.id === task.id}
                    className={`nl-board-card${done ? ' is-done' : ''}${selection?.id === task.id ? ' is-selected' : ''}`}
                    onDragStart={(event) => {
                      event.dataTransfer.setData(TASK_DRAG_TYPE, task.id);
                      event.dataTransfer.effectAllowed = 'move';
                    }}
                    onClick={(event) => open(task, event.currentTarget)}
                    onKeyDown={(event) => {
                      if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
                      event.preventDefault();
                      open(task, event.currentTarget);
                    }}
                  >
                    <span className="nl-board-project" title={name}>
                      <span className="nl-board-project-dot" style={owner.real ? { background: owner.color } : undefined} aria-hidden="true" />
                      <span className="nl-board-project-name">{name}</span>
                    </span>
                    <span className="nl-board-card-body">
                      <input
                        type="checkbox"
                        className="nl-board-check"
                        checked={done}
                        aria-label={`${done ? 'Reopen' : 'Finish'} ${task.title}`}
                        onClick={(event) => event.stopPropagation()}
                        onKeyDown={(event) => event.stopPropagation()}
                        onChange={() => void changeStatus(statusChange(task, tickStatus(task.status)))}
                      />
                      <span className="nl-board-title">{task.title}</span>
                    </span>
                  </div>
                );
              })}
              {cards.length === 0 && !(isTodo && adding) && <p className="nl-board-empty">Nothing here.</p>}
              {isTodo &&
                (adding ? (
                  <input
                    ref={addInput}
                    autoFocus
                    type="text"
                    className="nl-board-add-field"
                    aria-label="New task"
                    placeholder="What is the task?"
                    maxLength={TITLE_MAX}
                    value={draft}
                    onChange={(event) => setDraft(event.target.value)}
                    onKeyDown={(event) => {
                      if (event.key === 'Enter') {
                        event.preventDefault();
                        void add();
                      } else if (event.key === 'Escape') {
                        event.preventDefault();
                        event.stopPropagation();
                        closeAdd();
                      }
                    }}
                    onBlur={() => {
                      if (!draft.trim()) closeAdd();
                    }}
                  />
                ) : (
                  <button type="button" className="nl-board-add" onClick={() => setAdding(true)}>
                    <Plus size={15} aria-hidden="true" />
                    Add a task
                  </button>
                ))}
            </div>
          </section>
        );
      })}
      {selected && selection && (
        <TaskPopover
          task={selected}
          anchor={selection.anchor}
          projects={active}
          today={today}
          tomorrow={tomorrow}
          onClose={() => setSelection(null)}
          refresh={refresh}
          say={say}
        />
      )}
    </div>
  );
}

export default TasksBoard;
