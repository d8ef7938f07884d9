import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { INITIAL_SESSION, sessionStore } from '../data/liveStores';
import { UNASSIGNED_PROJECT, setProjects, type ProjectRecord } from '../data/projectModel';
import { TOAST_MS, uiStore } from './uiStore';
import { toastTone, toneClass } from './toastTone';
import { updatesOf } from './liveTypes';

const project = (id: string, name: string) => ({ ...UNASSIGNED_PROJECT, id, name, real: true, appStatus: 'active' }) as ProjectRecord;
const writing = project('p1', 'Writing');
const research = project('p2', 'Research');

let host: FakeHost;
const requests = () => host.sent.filter((m) => m.kind === 'emit').map((m) => [m.event, m.target, m.payload]);
const toast = () => sessionStore.get().toast;

beforeEach(() => {
  host = new FakeHost('dashboard');
  setProjects([writing, research]);
  sessionStore.set({ ...INITIAL_SESSION, projects: [writing, research] });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  uiStore.dismissToast();
  resetBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const trackingOn = (p: ProjectRecord, extra = {}) => sessionStore.update({ tracking: true, project: p, projectId: p.id, ...extra });

describe('uiStore tracking actions', () => {
  it.each([
    ['start while idle on Unassigned toggles', () => uiStore.start(), [['tracking:request-toggle', 'main', { source: 'dashboard' }]], 'Tracking Unassigned'],
    ['start a project while idle switches to it', () => uiStore.start('p2'), [['tracking:request-project-switch', 'main', { source: 'dashboard', projectId: 'p2' }]], 'Tracking Research'],
  ])('%s', async (_name, act, sent, text) => {
    await act();
    expect(requests()).toEqual(sent);
    expect(toast()).toBe(text);
  });

  it('start on the running project sends and says nothing; switching to it neither', async () => {
    trackingOn(writing);
    await uiStore.start('p1');
    await uiStore.switchProject('p1');
    expect(requests()).toEqual([]);
    expect(toast()).toBe('');
  });

  it('stop, break and switch while tracking, each with its toast', async () => {
    trackingOn(writing);
    await uiStore.switchProject('p2');
    expect(toast()).toBe('Switched to Research');
    await uiStore.toggleBreak();
    expect(toast()).toBe('Break started');
    sessionStore.update({ onBreak: true });
    await uiStore.toggleBreak();
    expect(toast()).toBe('Back to work');
    await uiStore.toggleTracking();
    expect(toast()).toBe('Tracking stopped');
    expect(requests().map((r) => r[0])).toEqual([
      'tracking:request-project-switch', 'tracking:request-break', 'tracking:request-break', 'tracking:request-toggle',
    ]);
  });

  it('no toast for a widget request, nor for a break via the tray', async () => {
    trackingOn(writing);
    await uiStore.stop({ via: 'widget' });
    await uiStore.toggleBreak('tray');
    expect(requests()).toHaveLength(2);
    expect(toast()).toBe('');
  });

  it('a request that never reached main says nothing, and the failure is warned', async () => {
    trackingOn(writing);
    resetBridge();
    await uiStore.stop();
    expect(toast()).toBe('');
    // A transport that closed under the page: the emit is refused.
    host = new FakeHost('dashboard');
    host.onClose?.('socket gone');
    await uiStore.stop();
    expect(toast()).toBe('');
    expect(vi.mocked(console.warn).mock.calls[0][0]).toBe('[NEW_LOOK] tracking:request-toggle did not reach the main window');
  });

  it('a toast clears 2600 ms after the last say', async () => {
    vi.useFakeTimers();
    uiStore.say('Heads up');
    vi.advanceTimersByTime(TOAST_MS - 100);
    uiStore.say('Heads up again');
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(toast()).toBe('Heads up again');
    vi.advanceTimersByTime(1);
    expect(toast()).toBe('');
  });
});

describe('uiStore notes and updates', () => {
  it('a white-space note answers false and writes nothing', async () => {
    expect(await uiStore.addNote('   \n ')).toBe(false);
    expect(host.invoked()).toEqual([]);
  });

  it('a note while tracking carries the entry and the real project; a failed save says so', async () => {
    trackingOn(writing, { entryId: 'e9' });
    const created: unknown[] = [];
    host.commands.set('create_workbook_note_local', (args) => (created.push(args), { id: 'n1' }));
    expect(await uiStore.addNote(' Drafted the intro ', { from: 'check-in' })).toBe(true);
    expect(created).toEqual([{ userId: null, body: 'Drafted the intro', noteTime: null, source: 'check_in', timeEntryId: 'e9', projectId: 'p1' }]);
    expect(toast()).toBe('Note saved');
    host.commands.set('create_workbook_note_local', () => {
      throw new Error('disk full');
    });
    expect(await uiStore.addNote('again')).toBe(false);
    expect(toast()).toBe('The note could not be saved');
  });

  it('counts unread updates and marks them read', () => {
    uiStore.pushNotification({ title: 'One' });
    uiStore.pushNotification({ title: 'Two', unread: false });
    const state = sessionStore.get();
    const list = updatesOf(state);
    expect(list.map((n) => n.title)).toEqual(['Two', 'One']);
    expect(list[1].id).toMatch(/^n\d+[0-9a-z]{4}$/);
    expect(state.unread).toBe(1);
    uiStore.markAllRead();
    expect(sessionStore.get().unread).toBe(0);
    expect(updatesOf(sessionStore.get()).every((n) => !n.unread)).toBe(true);
  });
});

describe('toast tones', () => {
  it.each([
    ['Could not save', 'failure', 'is-failure'],
    ['Couldn’t reach the main window', 'failure', 'is-failure'],
    ['Sync failed, try again', 'failure', 'is-failure'],
    ['Project archived', 'done', ''],
    ['Back to work', 'done', ''],
    ['Tracking Writing', 'done', ''],
    ['Heads up', 'notice', 'is-notice'],
    ['Restarting', 'notice', 'is-notice'],
  ])('%s is %s', (text, tone, css) => {
    expect(toastTone(text)).toBe(tone);
    expect(toneClass(toastTone(text))).toBe(css);
  });
});
