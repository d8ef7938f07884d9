// The name and project edits that the board's popover and the plan's editor share: each goes to the
// store as the task's whole update, with the text the screen says when it does not land.
import { updateTask, type PlanTask, type UpdateTaskInput } from '../../services/localDb/plan';
import { renamedTitle } from './boardRules';

type Run = (call: () => Promise<unknown>, failure: string) => unknown;

/** The update that makes `change` and keeps the task's other fields as they are. */
export const taskUpdate = (task: PlanTask, change: Partial<UpdateTaskInput>): UpdateTaskInput => ({
  id: task.id,
  title: task.title,
  projectId: task.projectId,
  done: task.status === 'done',
  estimateMinutes: task.estimateMinutes,
  ...change,
});

export function taskFieldEdits(task: PlanTask, draft: string, setDraft: (title: string) => void, run: Run) {
  return {
    /** Saves the typed name; an empty or unchanged one puts the stored name back in the field. */
    saveTitle() {
      const title = renamedTitle(draft, task.title);
      if (title === null) {
        setDraft(task.title);
        return;
      }
      void run(() => updateTask(taskUpdate(task, { title })), 'The name could not be saved');
    },
    chooseProject(projectId: string | null) {
      if (projectId === task.projectId) return;
      void run(() => updateTask(taskUpdate(task, { projectId })), 'The project could not be saved');
    },
  };
}
