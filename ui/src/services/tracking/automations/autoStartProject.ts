// What an auto-start acts on: the rule's project while it is active, else the one selected; and the
// project's name as the "candle lit" notice shows it.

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

/** Longer texts keep their first max − 1 characters, trimmed at the end, and an ellipsis. */
export function cutLabel(text: string, max: number): string {
  const chars = Array.from(text);
  if (chars.length <= max) return text;
  return chars.slice(0, max - 1).join('').trimEnd() + '…';
}

export function autoStartNoticeProject(chosen: ProjectChoice | null | undefined, selected: ProjectChoice | null | undefined): string {
  const name = chosen?.name?.trim() || selected?.name?.trim() || 'this project';
  return cutLabel(name.trim(), 16);
}
