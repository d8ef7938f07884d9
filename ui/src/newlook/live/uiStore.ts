// The dashboard's actions. The dashboard does not track time: every tracking action is a request
// to the main window, and a toast follows only a request that reached it.
import { emitTo, errorText, isDesktopHost } from '../../platform';
import { createWorkbookNote } from '../../services/localDb';
import { clockStore, sessionStore } from '../data/liveStores';
import { updatesOf, type DashboardUpdate } from './liveTypes';
import { projectById } from '../data/projectModel';
import { refreshCachedQueries } from '../data/queryCache';

export type Via = 'widget' | 'tray' | undefined;
export interface ActionOptions {
  via?: Via;
}

export const TOAST_MS = 2600;

export const TEXTS = {
  stopped: 'Tracking stopped',
  backToWork: 'Back to work',
  breakStarted: 'Break started',
  noteSaved: 'Note saved',
  noteFailed: 'The note could not be saved',
  momentRefused: 'The candle speaks on the desktop widget.',
} as const;

let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** Emits one request to main: true once it was handed over, false outside the shell or on failure. */
export async function request(event: string, projectId?: string): Promise<boolean> {
  if (!isDesktopHost()) return false;
  const payload: { source: 'dashboard'; projectId?: string } = { source: 'dashboard' };
  if (projectId !== undefined) payload.projectId = projectId;
  try {
    await emitTo('main', event, payload);
    return true;
  } catch (error) {
    console.warn(`[NEW_LOOK] ${event} did not reach the main window`, errorText(error));
    return false;
  }
}

function realProject(id: string | null | undefined) {
  if (!id) return null;
  const project = projectById(id);
  if (project.real) return project;
  return sessionStore.get().projects.find((p) => p.id === id && p.real) ?? null;
}

function sayUnlessWidget(text: string, options: ActionOptions = {}) {
  if (options.via !== 'widget') say(text);
}

export function say(text: string): void {
  sessionStore.update({ toast: text });
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    toastTimer = null;
    sessionStore.update({ toast: '' });
  }, TOAST_MS);
}

export function dismissToast(): void {
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = null;
  sessionStore.update({ toast: '' });
}

export async function start(projectId?: string, options: ActionOptions = {}): Promise<void> {
  const state = sessionStore.get();
  const project = realProject(projectId) ?? realProject(state.projectId);
  const running = state.tracking ? state.projectId : null;
  let sent: boolean;
  if (project && (!state.tracking || project.id !== running)) {
    sent = await request('tracking:request-project-switch', project.id);
  } else if (!state.tracking) {
    sent = await request('tracking:request-toggle');
  } else {
    return;
  }
  if (sent) sayUnlessWidget(`Tracking ${(project ?? state.project).name}`, options);
}

export async function stop(options: ActionOptions = {}): Promise<void> {
  if (!sessionStore.get().tracking) return;
  if (await request('tracking:request-toggle')) sayUnlessWidget(TEXTS.stopped, options);
}

export function toggleTracking(options: ActionOptions = {}): Promise<void> {
  return sessionStore.get().tracking ? stop(options) : start(undefined, options);
}

export async function toggleBreak(via?: Via): Promise<void> {
  const state = sessionStore.get();
  if (!state.tracking) return;
  const sent = await request('tracking:request-break');
  if (sent && via !== 'widget' && via !== 'tray') say(state.onBreak ? TEXTS.backToWork : TEXTS.breakStarted);
}

export async function switchProject(id: string, options: ActionOptions = {}): Promise<void> {
  const state = sessionStore.get();
  if (!state.tracking) return start(id, options);
  if (id === state.projectId) return;
  const project = realProject(id);
  if (!project) return;
  if (await request('tracking:request-project-switch', project.id)) sayUnlessWidget(`Switched to ${project.name}`, options);
}

export async function addNote(text: string, options: ActionOptions & { from?: string } = {}): Promise<boolean> {
  const body = typeof text === 'string' ? text.trim() : '';
  if (!body) return false;
  const state = sessionStore.get();
  const live = state.tracking && state.entryId !== 'live-entry' ? state.entryId : null;
  const project = state.tracking ? realProject(state.projectId) : null;
  try {
    await createWorkbookNote({
      body,
      source: options.from === 'check-in' ? 'check_in' : 'manual',
      timeEntryId: live ?? null,
      projectId: project?.id ?? null,
    });
  } catch (error) {
    console.warn('[NEW_LOOK] note not saved', errorText(error));
    say(TEXTS.noteFailed);
    return false;
  }
  refreshCachedQueries('notes:');
  say(TEXTS.noteSaved);
  return true;
}

function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

export function pushNotification(update: Partial<DashboardUpdate> & { title: string }): void {
  const state = sessionStore.get();
  const entry: DashboardUpdate = {
    kind: 'update',
    icon: 'bell',
    body: '',
    ...update,
    id: update.id ?? `n${Date.now()}${randomBase36(4)}`,
    time: update.time ?? clockStore.get().clock,
    unread: update.unread ?? true,
  };
  const notifications = [entry, ...updatesOf(state)];
  sessionStore.update({ notifications, unread: notifications.filter((n) => n.unread).length });
}

export function markAllRead(): void {
  const state = sessionStore.get();
  if (state.unread === 0) return;
  sessionStore.update({ notifications: updatesOf(state).map((n) => ({ ...n, unread: false })), unread: 0 });
}

export function setChime(flag: boolean): void {
  sessionStore.update({ chime: flag });
}

export function speak(text: string): { ok: true; id: string } {
  say(text);
  return { ok: true, id: `status-${Date.now()}` };
}

export const moment = () => ({ ok: false as const, reason: TEXTS.momentRefused });
export const playChime = () => false;
// The widget implements these; the dashboard window has no candle bubble of its own.
const inert = () => undefined;

export const uiStore = {
  say,
  dismissToast,
  start,
  stop,
  toggleTracking,
  toggleBreak,
  switchProject,
  addNote,
  pushNotification,
  markAllRead,
  setChime,
  speak,
  moment,
  playChime,
  answer: inert,
  setActivity: inert,
  holdBubble: inert,
  clearBubble: inert,
  openSurface: inert,
  closeSurface: inert,
  setTracking: inert,
};
