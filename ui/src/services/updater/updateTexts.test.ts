// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { installBridge, resetBridge } from '../../platform';
import { updateStatusSpokenText, updateStatusText } from './updateStatusText';
import { updatePercent, readUpdateState, type UpdateState } from './updateState';
import { entryTimeParts, roundBillableSeconds } from './timeParts';
import { RELEASE_NOTES, findReleaseNote } from './releaseNotes';
import { getAppVersion, resetAppVersionCache } from './appVersion';

afterEach(() => {
  vi.restoreAllMocks();
  resetBridge();
  resetAppVersionCache();
});

describe('updateStatusText', () => {
  it.each<[string, UpdateState, string | undefined, ReturnType<typeof updateStatusText>, string]>([
    ['idle', { phase: 'idle' }, '0.4.1', null, ''],
    ['checking', { phase: 'checking' }, '0.4.1', { text: 'Checking…', restart: false }, 'Checking…'],
    ['downloading, size unknown', { phase: 'downloading', version: '0.4.2', received: 10 }, '0.4.1', { text: 'Updating…', restart: false }, 'Updating…'],
    ['downloading, size zero', { phase: 'downloading', version: '0.4.2', received: 10, total: 0 }, '0.4.1', { text: 'Updating…', restart: false }, 'Updating…'],
    ['downloading, a third', { phase: 'downloading', version: '0.4.2', received: 1, total: 3 }, '0.4.1', { text: 'Updating… 33%', restart: false }, 'Updating…'],
    ['downloading, more than the size', { phase: 'downloading', version: '0.4.2', received: 12, total: 10 }, '0.4.1', { text: 'Updating… 100%', restart: false }, 'Updating…'],
    ['ready', { phase: 'ready', version: '0.4.2' }, '0.4.1', { text: 'Update ready', restart: true }, 'Update ready'],
    ['installing', { phase: 'installing', version: '0.4.2' }, '0.4.1', { text: 'Restarting…', restart: false }, 'Restarting…'],
    ['none with a version', { phase: 'none' }, '0.4.1', { text: 'Up to date · 0.4.1', restart: false }, 'Up to date · 0.4.1'],
    ['none without a version', { phase: 'none' }, undefined, { text: 'Up to date', restart: false }, 'Up to date'],
    ['check failed', { phase: 'error', message: 'network error: x' }, '0.4.1', { text: 'Couldn’t check for updates. Try again later.', restart: false }, 'Couldn’t check for updates. Try again later.'],
    ['install failed', { phase: 'error', message: 'IO error: x', version: '0.4.2' }, '0.4.1', { text: 'The update didn’t install. Try again later.', restart: false }, 'The update didn’t install. Try again later.'],
  ])('%s', (_name, state, version, expected, spoken) => {
    expect(updateStatusText(state, version)).toEqual(expected);
    expect(updateStatusSpokenText(state, version)).toBe(spoken);
  });

  it('counts a percentage only while downloading', () => {
    expect(updatePercent({ phase: 'downloading', version: '1.0.0', received: 5, total: 1000 })).toBe(1);
    expect(updatePercent({ phase: 'downloading', version: '1.0.0', received: -5, total: 10 })).toBe(0);
    expect(updatePercent({ phase: 'ready', version: '1.0.0' })).toBeNull();
  });

  it('takes only well-formed states from another window', () => {
    expect(readUpdateState({ phase: 'ready', version: '0.4.2', notes: 'n', extra: 1 })).toEqual({ phase: 'ready', version: '0.4.2', notes: 'n' });
    expect(readUpdateState({ phase: 'downloading', version: '0.4.2', received: 3, total: null })).toEqual({ phase: 'downloading', version: '0.4.2', received: 3 });
    for (const bad of [null, 'ready', { phase: 'ready' }, { phase: 'done' }, { phase: 'error' }, { phase: 'downloading', version: '1', received: 'x' }]) {
      expect(readUpdateState(bad)).toBeNull();
    }
  });
});

describe('roundBillableSeconds', () => {
  it.each([
    [1000, 'nearest-6', 1080],
    [1000, 'up-15', 1800],
    [1000, 'nearest-15', 900],
    [1000, 'up-6', 1080],
    [-5, 'nearest-6', 0],
    [-5, 'none', 0],
    [1000, 'none', 1000],
    [1000, '', 1000],
    [1000, null, 1000],
    [1000, 'nearest-60', 1000],
    [180, 'nearest-6', 360],
    [179, 'nearest-6', 0],
    [450, 'nearest-15', 900],
    [720, 'up-6', 720],
    [721, 'up-6', 1080],
    [0, 'up-15', 0],
    [Number.NaN, 'up-15', 0],
  ])('%s s by %s → %s', (seconds, rule, expected) => {
    expect(roundBillableSeconds(seconds, rule)).toBe(expected);
  });
});

describe('entryTimeParts', () => {
  it.each([
    [{ productive_time: 100, idle_time: 20, break_time: 5 }, { productive: 100, idle: 20, breakTime: 5, total: 125 }],
    [{ productive_time: 100 }, { productive: 100, idle: 0, breakTime: 0, total: 100 }],
    [{ productive_time: -10, idle_time: null, break_time: 30 }, { productive: 0, idle: 0, breakTime: 30, total: 30 }],
    [{}, { productive: 0, idle: 0, breakTime: 0, total: 0 }],
  ])('%o', (entry, expected) => {
    expect(entryTimeParts(entry)).toEqual(expected);
  });
});

describe('release notes', () => {
  it('lists the releases newest first with their ids, labels and titles', () => {
    expect(RELEASE_NOTES.map((n) => [n.id, n.label, n.title, n.changes.length])).toEqual([
      ['2026-10-03-0.4.1', 'October 3, 2026', 'Zendaro 0.4.1', 2],
      ['2026-10-01-0.4.0', 'October 1, 2026', 'Zendaro 0.4.0', 7],
      ['2026-09-25-0.3.1', 'September 25, 2026', 'Zendaro 0.3.1', 4],
      ['2026-09-19-0.3.0', 'September 19, 2026', 'Zendaro 0.3.0', 9],
    ]);
    expect(RELEASE_NOTES.every((n) => n.category === 'Desktop')).toBe(true);
    const checkIns = findReleaseNote(RELEASE_NOTES, '0.3.0')!.changes.find((c) => c.label === 'Check-ins');
    expect(checkIns?.description).toBe('"Still on X?" with Yes, Switch and a note, at the interval you choose.');
    expect(findReleaseNote(RELEASE_NOTES, '0.3.1')!.changes[3].label).toBe('What’s new, in the app');
  });

  it('finds none for a version not in the list', () => {
    expect(findReleaseNote(RELEASE_NOTES, '0.4.1')?.description).toBe('Two fixes that matter.');
    expect(findReleaseNote(RELEASE_NOTES, '9.9.9')).toBeNull();
    expect(findReleaseNote(RELEASE_NOTES, '')).toBeNull();
  });
});

describe('getAppVersion', () => {
  it('reads the shell once and keeps it', async () => {
    const host = new FakeHost('main');
    host.shellHandlers.set('app.version', () => '0.4.2');
    await expect(getAppVersion()).resolves.toBe('0.4.2');
    await expect(getAppVersion()).resolves.toBe('0.4.2');
    expect(host.ops).toEqual(['app.version']);
  });

  it.each([
    ['the shell fails', () => {
      const host = new FakeHost('main');
      host.shellHandlers.set('app.version', () => {
        throw new Error('unknown shell op');
      });
    }],
    ['outside the desktop shell', () => installBridge(null)],
  ])('answers the built-in version when %s', async (_name, arrange) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    arrange();
    await expect(getAppVersion()).resolves.toBe('0.4.1');
    expect(warn.mock.calls[0][0]).toMatch(/^\[APP_VERSION\]/);
  });
});
