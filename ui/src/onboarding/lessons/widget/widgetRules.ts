// The widget lesson's rules: its stages, the tour's hints, the zoom and the two projects its menu offers.
import { PROJECT_PALETTE } from '../../model/choices';
import type { LessonProject } from '../../practice/lessonProject';
import { popupScale, POPUP_SIZE, POPUP_SIZE_MAC } from '../timer/timerRules';

export type WidgetStage = 0 | 1 | 2 | 3;
export type WidgetHint = 'break' | 'stop' | 'panel';

export const HINTS: readonly WidgetHint[] = ['break', 'stop', 'panel'];
export const HINT_MS = 1700;
export const ZOOM_FACTOR = 1.45;
export const POINTER_EVERY_MS = 200;
export const CHECK_IN_MINUTES = 30;

export const EXAMPLE_PROJECT: LessonProject & { id: string } = { id: 'lesson-example-admin', name: 'Admin & email', color: PROJECT_PALETTE[3] };
/** The menu id of the lesson's own project when it is the sample, which is not in the store. */
export const SAMPLE_MENU_ID = 'lesson-sample';

export const WIDGET_TEXTS = {
  hover: 'Hover your widget',
  clickPill: 'Click to switch projects',
  switchTo: 'Switch to another project',
  nowOn: (name: string) => `Now on ${name}`,
  done: 'That’s me. I stay above every app.',
  panel: 'Opens the full tracking panel',
} as const;

export function widgetStageOf(saved: number): WidgetStage {
  return Number.isInteger(saved) && saved >= 0 && saved <= 3 ? (saved as WidgetStage) : saved > 3 ? 3 : 0;
}

export type WidgetMove = 'hover' | 'menu-open' | 'pick' | 'tour-done';

/** Stages only move forward. */
export function stageAfter(stage: WidgetStage, move: WidgetMove): WidgetStage {
  const target: WidgetStage = move === 'hover' || move === 'menu-open' ? 1 : move === 'pick' ? 2 : 3;
  if (move === 'tour-done' && stage !== 2) return stage;
  return (Math.max(stage, target) as WidgetStage);
}

/** The timer lesson's popup scale for this stage, × 1.45, to 3 decimals. */
export function widgetZoom(stage: { width: number; height: number }, platform: string): number {
  const scale = popupScale(stage, platform === 'macos' ? POPUP_SIZE_MAC : POPUP_SIZE);
  return Math.round(scale * ZOOM_FACTOR * 1000) / 1000;
}

/** The tour's schedule from the start of stage 2: each hint at its moment, then the end. */
export function tourSchedule(): { at: number; hint: WidgetHint | null }[] {
  return [...HINTS.map((hint, index) => ({ at: index * HINT_MS, hint })), { at: HINTS.length * HINT_MS, hint: null }];
}

/** The two projects of the lesson's menu, the lesson's own first. */
export function lessonMenuProjects(own: LessonProject): { id: string; project: LessonProject }[] {
  return [
    { id: own.id ?? SAMPLE_MENU_ID, project: own },
    { id: EXAMPLE_PROJECT.id, project: EXAMPLE_PROJECT },
  ];
}
