// The popup's template choice: a preset index plus optional custom minutes, and what that choice
// means as durations, id and name.

import { focusPresets, type FocusTemplate } from './focusPresets';

export interface FocusDurations {
  workMinutes: number;
  breakMinutes: number;
}

export interface FocusSelection {
  presetIndex: number;
  custom: FocusDurations | null;
}

const presetAt = (index: number): FocusTemplate => focusPresets[((index % focusPresets.length) + focusPresets.length) % focusPresets.length];

export function nextPresetIndex(index: number): number {
  return (index + 1) % focusPresets.length;
}

export function durationsInEffect(selection: FocusSelection): FocusDurations {
  if (selection.custom) return selection.custom;
  const preset = presetAt(selection.presetIndex);
  return { workMinutes: preset.workDuration ?? 25, breakMinutes: preset.breakDuration ?? 5 };
}

export function templateIdInEffect(selection: FocusSelection): string {
  return selection.custom ? 'custom' : presetAt(selection.presetIndex).id;
}

export function presetIndexMatching(durations: FocusDurations): number {
  return focusPresets.findIndex((p) => p.workDuration === durations.workMinutes && p.breakDuration === durations.breakMinutes);
}

export function templateNameInEffect(selection: FocusSelection): string {
  const index = presetIndexMatching(durationsInEffect(selection));
  return index >= 0 ? focusPresets[index].name : 'Custom focus';
}

export interface FocusProfileDefaults {
  default_template_id?: string | null;
  focus_duration_minutes?: number | null;
  break_interval_minutes?: number | null;
}

const clampMinutes = (value: number | null | undefined, fallback: number, low: number, high: number) => {
  const minutes = typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : fallback;
  return Math.min(high, Math.max(low, minutes));
};

/** The profile's stored choice, applied once until the person chooses; null leaves the selection. */
export function selectionFromProfile(profile: FocusProfileDefaults | null | undefined): FocusSelection | null {
  const id = profile?.default_template_id;
  if (!id) return null;
  if (id === 'custom') {
    return {
      presetIndex: 0,
      custom: {
        workMinutes: clampMinutes(profile?.focus_duration_minutes, 50, 5, 120),
        breakMinutes: clampMinutes(profile?.break_interval_minutes, 10, 1, 60),
      },
    };
  }
  const index = focusPresets.findIndex((p) => p.id === id);
  return index >= 0 ? { presetIndex: index, custom: null } : null;
}

/** New minutes from the focus controls: a preset's minutes select that preset, others stay custom. */
export function selectionForDurations(selection: FocusSelection, durations: FocusDurations): FocusSelection {
  const index = presetIndexMatching(durations);
  return index >= 0 ? { presetIndex: index, custom: null } : { presetIndex: selection.presetIndex, custom: durations };
}
