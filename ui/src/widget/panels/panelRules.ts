// What the widget's panels show: the project menu's rows, the note card's draft and the status
// chips, as pure rules.
import type { Project } from '../../services/localDb';

export const MENU_CLOSE_AFTER_MS = 700;
export const SWITCH_CONFIRM_MS = 5000;
export const NOTE_CLOSE_BLANK_MS = 1500;
export const NOTE_CLOSE_DRAFT_MS = 60_000;
export const NOTE_MAX = 140;
export const CHIP_MS = 5000;
export const LAYER_FADE_MS = 200;
export const LAYER_EDGE_PX = 8;

export const NOTE_DRAFT_LEGACY_KEY = 'zendaro:widget-note-draft';
export const noteDraftKey = (userId: string) => `${NOTE_DRAFT_LEGACY_KEY}:${userId}`;

/** Cut to `max` characters with "…" in place of the rest. */
export function cutName(name: string, max: number): string {
  const chars = [...name];
  return chars.length > max ? `${chars.slice(0, max - 1).join('')}…` : name;
}

export interface MenuRow {
  id: string;
  name: string;
  color: string | null;
  checked: boolean;
}

/** Active projects in the context's order: five when not tracking, four while tracking with the tracked one fourth when it is not among them. */
export function menuRows(projects: readonly Project[], activeProjectId: string | null, tracking: boolean): MenuRow[] {
  const active = projects.filter((p) => p.status === 'active');
  let shown = active.slice(0, tracking ? 4 : 5);
  if (tracking && activeProjectId && !shown.some((p) => p.id === activeProjectId)) {
    const tracked = active.find((p) => p.id === activeProjectId);
    if (tracked) shown = [...shown.slice(0, 3), tracked];
  }
  return shown.map((p) => ({
    id: p.id,
    name: typeof p.name === 'string' ? p.name : '',
    color: typeof p.color === 'string' ? p.color : null,
    checked: tracking && p.id === activeProjectId,
  }));
}

export type ChipTone = 'accent' | 'productive' | 'idle' | 'break' | 'focus';

export interface StatusChip {
  id: string;
  icon: string;
  tone: ChipTone;
  text: string;
  durationMs: number;
}

export function makeChip(now: number, icon: string, tone: ChipTone, text: string, durationMs = CHIP_MS): StatusChip {
  return { id: `chip-${now}`, icon, tone, text, durationMs };
}

export const onBreakChip = (now: number) => makeChip(now, 'coffee', 'break', 'On a break. End it to switch.', 6000);
export const switchedChip = (now: number, name: string) => makeChip(now, 'check', 'productive', `On ${cutName(name, 16)} now.`);
export const switchFailedChip = (now: number) => makeChip(now, 'info', 'idle', 'The switch did not go through.', 6000);
export const pinnedChip = (now: number, project: string, time: string) =>
  makeChip(now, 'pin', 'accent', `Pinned to ${cutName(project, 20)} at ${time}.`, 8000);

type StorageLike = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The stored draft: unreadable reads as empty, one over 140 characters is cut. */
export function readNoteDraft(store: StorageLike | null, userId: string | null): string {
  if (!store || !userId) return '';
  try {
    const text = store.getItem(noteDraftKey(userId));
    return typeof text === 'string' ? [...text].slice(0, NOTE_MAX).join('') : '';
  } catch {
    return '';
  }
}

export function storeNoteDraft(store: StorageLike | null, userId: string | null, draft: string): void {
  if (!store || !userId) return;
  try {
    if (draft === '') store.removeItem(noteDraftKey(userId));
    else store.setItem(noteDraftKey(userId), draft);
  } catch {
    // Without storage the draft lives only while the card is up.
  }
}

/** A new user: the older unscoped draft goes, and the user's own is read. */
export function switchNoteDraftUser(store: StorageLike | null, userId: string | null): string {
  try {
    store?.removeItem(NOTE_DRAFT_LEGACY_KEY);
  } catch {
    // Nothing to move.
  }
  return readNoteDraft(store, userId);
}

/**
 * How far a layer moves to stay inside the window: centred when wider than the viewport less
 * 8 px at each side, else shifted just enough to keep 8 px from either edge.
 */
export function layerShift(left: number, width: number, viewportWidth: number): number {
  if (width > viewportWidth - 2 * LAYER_EDGE_PX) return (viewportWidth - width) / 2 - left;
  if (left < LAYER_EDGE_PX) return LAYER_EDGE_PX - left;
  const right = left + width;
  if (right > viewportWidth - LAYER_EDGE_PX) return viewportWidth - LAYER_EDGE_PX - right;
  return 0;
}
