// The feature showcase's scene clock: which scene shows and how long it has left, paused while
// the showcase is hidden (keeping the time left) and restarted in full after a hover.

export const SHOWCASE_SCENES = [
  { id: 'start', heading: 'One click to', emphasis: 'start.', lengthMs: 4400 },
  { id: 'follow', heading: 'It follows your', emphasis: 'work.', lengthMs: 4800 },
  { id: 'away', heading: 'Knows when you', emphasis: 'step away.', lengthMs: 5600 },
  { id: 'earn', heading: 'Every hour', emphasis: 'adds up.', lengthMs: 4600 },
] as const;
export type ShowcaseSceneId = (typeof SHOWCASE_SCENES)[number]['id'];
export const SHOWCASE_CROSSFADE_MS = 700;

export interface ShowcaseClock {
  scene: number;
  remainingMs: number;
  /** When the clock last started running, or null while paused. */
  runningSince: number | null;
}

export const sceneLength = (scene: number): number => SHOWCASE_SCENES[scene].lengthMs;

/** A valid scene index as given, else the first scene. */
export function startSceneOf(given: unknown): number {
  return typeof given === 'number' && Number.isInteger(given) && given >= 0 && given < SHOWCASE_SCENES.length ? given : 0;
}

/** Still when asked to be, or, when not asked either way, under reduced motion. */
export function isShowcaseStill(still: boolean | undefined, reducedMotion: boolean): boolean {
  return still ?? reducedMotion;
}

export const clockAt = (scene: number): ShowcaseClock => ({ scene, remainingMs: sceneLength(scene), runningSince: null });

export function resumeClock(clock: ShowcaseClock, now: number): ShowcaseClock {
  return clock.runningSince === null ? { ...clock, runningSince: now } : clock;
}

export function pauseClock(clock: ShowcaseClock, now: number): ShowcaseClock {
  if (clock.runningSince === null) return clock;
  return { ...clock, remainingMs: Math.max(0, clock.remainingMs - (now - clock.runningSince)), runningSince: null };
}

/** After a hover: the current scene from its full length, paused until resumed. */
export const restartScene = (clock: ShowcaseClock): ShowcaseClock => clockAt(clock.scene);

/** Milliseconds until the scene changes, or null while paused. */
export function timeLeft(clock: ShowcaseClock, now: number): number | null {
  if (clock.runningSince === null) return null;
  return Math.max(0, clock.remainingMs - (now - clock.runningSince));
}

/** The clock at `now`: every scene that ran out gives way to the next, the last to the first. */
export function advanceClock(clock: ShowcaseClock, now: number): ShowcaseClock {
  if (clock.runningSince === null) return clock;
  let { scene, remainingMs, runningSince } = clock;
  let elapsed = now - runningSince;
  while (elapsed >= remainingMs) {
    elapsed -= remainingMs;
    runningSince += remainingMs;
    scene = (scene + 1) % SHOWCASE_SCENES.length;
    remainingMs = sceneLength(scene);
  }
  return { scene, remainingMs, runningSince };
}
