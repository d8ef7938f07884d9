// The project the lessons show: the practice entry's while it runs, else the answered one, else the
// tracking context's active one; the first that exists and is not archived. Without one, a sample.
import { DEFAULT_PROJECT_NAME } from '../model/answers';
import { PROJECT_PALETTE } from '../model/choices';

export interface LessonProject {
  /** null for the sample project, which is not in the store. */
  id: string | null;
  name: string;
  color: string;
}

export interface LessonProjectSource {
  id: string;
  name: string;
  color?: string | null;
  status?: string | null;
}

export const SAMPLE_LESSON_PROJECT: LessonProject = { id: null, name: DEFAULT_PROJECT_NAME, color: PROJECT_PALETTE[0] };

export function lessonProject(inputs: {
  projects: readonly LessonProjectSource[];
  /** The running practice entry's project; null while the practice does not run. */
  practiceProjectId: string | null;
  answersProjectId: string | null;
  activeProjectId: string | null;
}): LessonProject {
  for (const id of [inputs.practiceProjectId, inputs.answersProjectId, inputs.activeProjectId]) {
    if (id === null || id.trim() === '') continue;
    const project = inputs.projects.find((item) => item.id === id && item.status !== 'archived');
    if (project) return { id: project.id, name: project.name, color: project.color || SAMPLE_LESSON_PROJECT.color };
  }
  return SAMPLE_LESSON_PROJECT;
}
