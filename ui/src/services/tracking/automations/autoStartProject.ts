// What an auto-start acts on: the rule's project while it is active, else the one selected; and the
// project's name as the "candle lit" notice shows it.

import { cutLabel } from './cutLabel';

export interface ProjectChoice {
  id: string;
  name: string;
  status?: string | null;
}

export function autoStartProjectId(
  ruleProjectId: string | null,
  projects: readonly ProjectChoice[],
  selectedProjectId: string | null,
): string | null {
  if (ruleProjectId && projects.some((project) => project.id === ruleProjectId && project.status === 'active')) return ruleProjectId;
  return selectedProjectId;
}

export function autoStartNoticeProject(chosen: ProjectChoice | null | undefined, selected: ProjectChoice | null | undefined): string {
  const name = chosen?.name?.trim() || selected?.name?.trim() || 'this project';
  return cutLabel(name.trim(), 16);
}
