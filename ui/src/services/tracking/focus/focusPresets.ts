// The built-in focus templates: the four the popup cycles through, and the few found only by id.

export interface FocusTemplate {
  id: string;
  name: string;
  type: 'preset' | 'custom';
  /** Minutes, or null for none. */
  workDuration: number | null;
  breakDuration: number | null;
  description: string;
  shortLabel: string;
  color: string;
  isDefault: boolean;
}

const preset = (
  id: string,
  name: string,
  workDuration: number | null,
  breakDuration: number | null,
  description: string,
  shortLabel: string,
  color: string,
  isDefault = false,
  type: FocusTemplate['type'] = 'preset',
): FocusTemplate => Object.freeze({ id, name, type, workDuration, breakDuration, description, shortLabel, color, isDefault });

export const focusPresets: readonly FocusTemplate[] = Object.freeze([
  preset('pomodoro', 'Pomodoro', 25, 5, 'Classic 25-minute work blocks with 5-minute breaks', '25m-5m', '#EF4444'),
  preset('deep-work', 'Deep Work', 50, 10, 'Extended 50-minute focus blocks with 10-minute breaks', '50m-10m', '#8B5CF6', true),
  preset('sprint', 'Sprint', 15, 3, 'Quick 15-minute sprints with short 3-minute breaks', '15m-3m', '#10B981'),
  preset('52-17', '52/17', 52, 17, 'Research-backed 52-minute work with 17-minute breaks', '52m-17m', '#3B82F6'),
]);

const furtherTemplates: readonly FocusTemplate[] = Object.freeze([
  preset('custom', 'Custom', null, null, 'Freeform focus session with no structured breaks', 'Freeform', '#C77D4C', false, 'custom'),
  preset('testing', 'Testing', 0.5, 1 / 6, 'Short cycles for debugging break/DB logic (temporary)', '30s-10s', '#22C55E'),
  preset('ultradian', 'Ultradian', 90, 20, 'Ultradian rhythm: 90-minute deep focus with 20-minute breaks', '90m-20m', '#F59E0B'),
  preset('timeboxing', 'Timeboxing', 60, 10, 'Standard 60-minute time blocks with 10-minute breaks', '60m-10m', '#EC4899'),
]);

export function findFocusTemplate(id: string | null | undefined): FocusTemplate | null {
  if (!id) return null;
  return focusPresets.find((t) => t.id === id) ?? furtherTemplates.find((t) => t.id === id) ?? null;
}

export function defaultFocusTemplate(): FocusTemplate {
  return focusPresets.find((t) => t.isDefault) ?? focusPresets[0];
}

export function focusTemplateOrDefault(id: string | null | undefined): FocusTemplate {
  return findFocusTemplate(id) ?? defaultFocusTemplate();
}

/** The "custom" template carrying the person's own minutes. */
export function customFocusTemplate(workMinutes: number, breakMinutes: number): FocusTemplate {
  return { ...findFocusTemplate('custom')!, workDuration: workMinutes, breakDuration: breakMinutes };
}
