// The timer lesson's rules, without the screen: which parts of the popup take clicks at each stage,
// how a passing click moves the stage on, where the pointer and the tag sit, the popup's scale and
// the lighting sequence's timings.

export type Stage = 0 | 1 | 2 | 3 | 4;

export type PopupPart =
  | 'tp-project'
  | 'tp-picker'
  | 'tp-picker-list'
  | 'tp-home'
  | 'tp-total'
  | 'tp-template'
  | 'tp-presets'
  | 'tp-capsule-view'
  | 'tp-inline-duration'
  | 'tp-confirm'
  | 'tp-core'
  | 'tp-control-slot'
  | 'tp-session'
  | 'tp-dial';

export const POPUP_SIZE = { width: 364, height: 606, radius: 31 } as const;
export const POPUP_SIZE_MAC = { width: 336, height: 618, radius: 22 } as const;
export const MEASURE_EVERY_MS = 200;
export const POINTER_DELAY_MS = 120;
export const LIGHTING = { foldMs: 800, landMs: 1350, burstEndMs: 1400, nextMs: 2700, reducedNextMs: 1600, clearAfterNextMs: 1500 } as const;

/** The innermost marked part first: a click inside the picker list is a click on the list. */
const PART_ORDER: readonly PopupPart[] = [
  'tp-picker-list',
  'tp-picker',
  'tp-project',
  'tp-inline-duration',
  'tp-confirm',
  'tp-presets',
  'tp-capsule-view',
  'tp-template',
  'tp-core',
  'tp-total',
  'tp-session',
  'tp-dial',
  'tp-control-slot',
  'tp-home',
];

const REVEALED: Record<Stage, readonly PopupPart[]> = {
  0: ['tp-project', 'tp-picker', 'tp-picker-list', 'tp-home'],
  1: ['tp-project', 'tp-picker', 'tp-picker-list', 'tp-home', 'tp-total'],
  2: ['tp-project', 'tp-picker', 'tp-picker-list', 'tp-home', 'tp-total', 'tp-template', 'tp-presets'],
  3: [
    'tp-project',
    'tp-picker',
    'tp-picker-list',
    'tp-home',
    'tp-total',
    'tp-template',
    'tp-presets',
    'tp-capsule-view',
    'tp-inline-duration',
    'tp-confirm',
  ],
  4: [
    'tp-project',
    'tp-picker',
    'tp-picker-list',
    'tp-home',
    'tp-total',
    'tp-template',
    'tp-presets',
    'tp-capsule-view',
    'tp-inline-duration',
    'tp-confirm',
    'tp-core',
  ],
};

export function stageOf(reveal: number): Stage {
  return (Number.isInteger(reveal) ? Math.min(4, Math.max(0, reveal)) : 0) as Stage;
}

/** The part a click landed in: the first of the marked parts, innermost first; null elsewhere. */
export function partOf(markers: readonly string[]): PopupPart | null {
  for (const part of PART_ORDER) if (markers.includes(part)) return part;
  return null;
}

/** Parts drawn faded and out of the pointer's reach at a stage. */
export function hiddenParts(stage: Stage, presetsOpen: boolean): PopupPart[] {
  switch (stage) {
    case 0:
      return ['tp-total', 'tp-template', 'tp-control-slot', 'tp-session', 'tp-dial'];
    case 1:
      return ['tp-template', 'tp-control-slot', 'tp-session', 'tp-dial'];
    case 2:
      return presetsOpen ? ['tp-session', 'tp-dial'] : ['tp-session', 'tp-dial', 'tp-control-slot'];
    case 3:
      return ['tp-session', 'tp-dial'];
    default:
      return [];
  }
}

export interface ClickState {
  stage: Stage;
  lighting: boolean;
  /** A session other than the practice runs. */
  otherRunning: boolean;
  practiceRunning: boolean;
}

/** Whether a click on that part reaches the popup. */
export function clickPasses(state: ClickState, part: PopupPart | null): boolean {
  if (state.lighting || state.otherRunning) return false;
  if (state.practiceRunning) return part !== 'tp-project' && part !== 'tp-picker' && part !== 'tp-picker-list';
  return part !== null && REVEALED[state.stage].includes(part);
}

const PRESET_LABEL = /^.+, \d+ minutes focus, \d+ minutes break$/;

export interface PassedClick {
  part: PopupPart | null;
  /** The click was on a button (or menu item) inside the part. */
  onButton: boolean;
  /** The announced label of that button. */
  label: string | null;
}

/** The stage after a passing click: never lower than before. */
export function stageAfterClick(stage: Stage, click: PassedClick): Stage {
  let next: number = stage;
  if (click.part === 'tp-picker-list' && click.onButton) next = Math.max(next, 1);
  else if (click.part === 'tp-total' && stage === 1) next = 2;
  else if (click.part === 'tp-presets' && click.onButton && click.label !== null && PRESET_LABEL.test(click.label)) next = Math.max(next, 3);
  else if ((click.part === 'tp-inline-duration' || click.part === 'tp-confirm') && click.onButton) next = Math.max(next, 4);
  return next as Stage;
}

/** Enter in the duration field applies it, as its buttons do. */
export function stageAfterDurationEnter(stage: Stage): Stage {
  return Math.max(stage, 4) as Stage;
}

/** "Got it" on a tag: 1 → 2 and 3 → 4; elsewhere nothing. */
export function stageAfterGotIt(stage: Stage): Stage {
  if (stage === 1) return 2;
  if (stage === 3) return 4;
  return stage;
}

/** The popup's scale in its stage: fits the height less 8 px and the width, at most 1, at least 0.6. */
export function popupScale(stage: { width: number; height: number }, popup: { width: number; height: number } = POPUP_SIZE): number {
  const fit = Math.min((stage.height - 8) / popup.height, stage.width / popup.width, 1);
  if (!Number.isFinite(fit)) return 0.6;
  return Math.max(0.6, Math.round(fit * 1000) / 1000);
}

export function goalText(goal: number): string {
  const shown = Number.isInteger(goal) ? String(goal) : goal.toFixed(1);
  return `Your total today, against your ${shown}-hour goal. Every minute you track adds up here.`;
}

/** The goal the tag names: the tracking context's, else the popup's, else 8. */
export function tagGoal(contextGoal: number | null | undefined, popupGoal: number | null | undefined): number {
  for (const goal of [contextGoal, popupGoal]) if (typeof goal === 'number' && Number.isFinite(goal) && goal > 0) return goal;
  return 8;
}

export const TIMERS_TAG = 'Your focus and break timers. Click one to change how long it runs.';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const POINTER_FLIP_PX = 240;
export const TAG = { width: 236, gap: 18, spare: 16, bottomRoom: 62 } as const;

/** The pointer at the centre of its target; its label on the left when less than 240 px remain to the right. */
export function pointerPlacement(target: Box, stageWidth: number): { x: number; y: number; flipped: boolean } {
  const x = target.left + target.width / 2;
  const y = target.top + target.height / 2;
  return { x, y, flipped: stageWidth - x < POINTER_FLIP_PX };
}

/** The tag beside the popup: right when a card fits with room to spare, else left; at the anchor's height, kept off the popup's foot. */
export function tagPlacement(anchor: Box, popup: Box, stageWidth: number): { left: number; top: number; side: 'right' | 'left'; lineTo: { x: number; y: number } } {
  const right = popup.left + popup.width + TAG.gap;
  const side = right + TAG.width + TAG.spare <= stageWidth ? 'right' : 'left';
  const left = side === 'right' ? right : popup.left - TAG.gap - TAG.width;
  const top = Math.min(anchor.top + anchor.height / 2, popup.top + popup.height - TAG.bottomRoom);
  const lineTo = { x: side === 'right' ? anchor.left + anchor.width : anchor.left, y: anchor.top + anchor.height / 2 };
  return { left, top, side, lineTo };
}

export type LightingEvent = 'fold' | 'land' | 'burst-end' | 'next' | 'clear';

/** The lighting sequence from the moment the practice runs, in milliseconds. */
export function lightingSchedule(reducedMotion: boolean): Array<{ at: number; event: LightingEvent }> {
  if (reducedMotion) {
    return [
      { at: 0, event: 'land' },
      { at: LIGHTING.reducedNextMs, event: 'next' },
      { at: LIGHTING.reducedNextMs + LIGHTING.clearAfterNextMs, event: 'clear' },
    ];
  }
  return [
    { at: LIGHTING.foldMs, event: 'fold' },
    { at: LIGHTING.landMs, event: 'land' },
    { at: LIGHTING.burstEndMs, event: 'burst-end' },
    { at: LIGHTING.nextMs, event: 'next' },
    { at: LIGHTING.nextMs + LIGHTING.clearAfterNextMs, event: 'clear' },
  ];
}

/** Where the popup folds to: the widget candle's centre less the popup's; without a candle, a point near the stage's bottom-left. */
export function foldOffset(popup: Box, candle: Box | null, stage: Box): { x: number; y: number } {
  const target = candle ? { x: candle.left + candle.width / 2, y: candle.top + candle.height / 2 } : { x: stage.left + 104, y: stage.top + stage.height - 86 };
  return { x: target.x - (popup.left + popup.width / 2), y: target.y - (popup.top + popup.height / 2) };
}
