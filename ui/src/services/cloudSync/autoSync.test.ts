import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTO_SYNC_INTERVAL_MS, BACKGROUND_SYNC_EVENT, createAutoSync } from './autoSync';

let setting: unknown;
let desktop: boolean;
let view: string;
let syncNow: ReturnType<typeof vi.fn<(reason: string) => Promise<unknown>>>;
let info: string[];
let events: EventTarget;

beforeEach(() => {
  vi.useFakeTimers();
  setting = true;
  desktop = true;
  view = 'main';
  syncNow = vi.fn<(reason: string) => Promise<unknown>>(async () => null);
  info = [];
  events = new EventTarget();
});
afterEach(() => vi.useRealTimers());

const make = (readSetting = async () => setting) =>
  createAutoSync({
    desktop: () => desktop,
    view: () => view,
    readSetting,
    syncNow,
    events: events as unknown as Window,
    log: { info: (...args: unknown[]) => void info.push(String(args[0])), error: (...args: unknown[]) => void info.push(String(args[0])) },
  });

describe('background auto-sync', () => {
  it('syncs at once and every 5 minutes with one timer however often it starts', async () => {
    const auto = make();
    await auto.initializeAppServices();
    await auto.initializeAppServices();
    expect(syncNow.mock.calls).toEqual([['auto-startup']]);
    expect(info).toEqual([
      '[SERVICES] Initializing app services...',
      '[SERVICES] ✅ All services initialized',
      '[SERVICES] Initializing app services...',
      '[SERVICES] ✅ All services initialized',
    ]);
    events.dispatchEvent(new Event(BACKGROUND_SYNC_EVENT));
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS * 2);
    expect(syncNow.mock.calls.map((c) => c[0])).toEqual(['auto-startup', 'auto-startup', 'auto-background', 'auto-background']);
  });

  it('switched off: the ticks are silent at once, the timer goes at the next application of the setting', async () => {
    const auto = make();
    await auto.initializeAppServices();
    setting = false;
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS);
    expect(info).toContain('[AUTO_SYNC] Skipped (background sync disabled).');
    expect(auto.timerSet()).toBe(true);
    events.dispatchEvent(new Event(BACKGROUND_SYNC_EVENT));
    await vi.advanceTimersByTimeAsync(0);
    expect(auto.timerSet()).toBe(false);
    expect(syncNow).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a stored false', () => { setting = false; }, 0],
    ['the stored 0 of a flag', () => { setting = 0; }, 0],
    ['the dashboard window', () => { view = 'dashboard'; }, 0],
    ['the mini window', () => { view = 'mini'; }, 0],
    ['no desktop runtime', () => { desktop = false; }, 0],
  ])('%s starts no timer', async (_name, arrange, calls) => {
    arrange();
    const auto = make();
    await auto.initializeAppServices();
    expect(auto.timerSet()).toBe(false);
    expect(syncNow).toHaveBeenCalledTimes(calls);
  });

  it('the skip texts: not in the desktop app, and a setting that cannot be read counts as off', async () => {
    const broken = make(async () => {
      throw new Error('no profile');
    });
    await broken.initializeAppServices();
    expect(info).toContain('[AUTO_SYNC] Unable to read user settings');
    expect(broken.timerSet()).toBe(false);
    const auto = make();
    await auto.initializeAppServices();
    desktop = false;
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS);
    expect(info).toContain('[AUTO_SYNC] Skipped (not in desktop app).');
    expect(syncNow).toHaveBeenCalledTimes(1);
  });
});
