// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeTrackerStore } from '../../test/fakeTrackerStore';
import { ManualClock } from '../../test/manualClock';
import { intensityScore, normalizeAppName, normalizeWindowTitle } from './appNames';
import { TimeTracker, type TimeTrackerConfig } from './timeTracker';

let clock: ManualClock;
let store: FakeTrackerStore;

const ALLOWED = { appTrackingAllowed: true, windowTitlesAllowed: true };
const make = (config: Partial<TimeTrackerConfig> = ALLOWED) => new TimeTracker({ clock, store, config });
const front = (app: string, title = '', exe = `/usr/bin/${app}`) => {
  store.frontmost = { app_name: app, window_title: title, exe_path: exe };
};
const rows = () => store.appRows.map((r) => [r.app_name, r.window_title ?? null, r.duration]);

beforeEach(() => {
  clock = new ManualClock();
  store = new FakeTrackerStore();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('names', () => {
  it.each([
    ['my_app-tool', 'My App Tool'],
    ['firefox-esr', 'Firefox Esr'],
    ['Code.EXE', 'Visual Studio Code'],
    ['gnome__terminal--server', 'Gnome Terminal Server'],
    ['Thunderbird.exe', 'Thunderbird'],
    ['  ', ''],
  ])('app %j reads as %j', (raw, name) => {
    expect(normalizeAppName(raw.trim())).toBe(name);
  });

  it.each([
    ['Pull requests · zendaro/ui · github.com - Google Chrome', 'github.com'],
    ['Inbox - Mail.Example.co.uk - Mozilla Firefox', 'mail.example.co'],
    ['Quarterly plan - Google Chrome', 'Quarterly plan'],
    [' - Google Chrome', 'Chrome'],
    ['main.rs — VS Code', 'main.rs'],
    ['', ''],
  ])('title %j reads as %j', (raw, title) => {
    expect(normalizeWindowTitle(raw, 'Chrome')).toBe(title);
  });

  it('scores intensity from keys, clicks, scrolls and distance within 0..100', () => {
    expect(intensityScore({ clicks: 0, keys: 0, scrolls: 0, distance: 0 })).toBe(0);
    expect(intensityScore({ clicks: 1, keys: 2, scrolls: 1, distance: 400 })).toBe(63);
    expect(intensityScore({ clicks: 1000, keys: 0, scrolls: 0, distance: 0 })).toBe(100);
  });
});

describe('segments of a session', () => {
  it('folds 3 s in B into the 60 s before it: one 63 s row, then the return to A', async () => {
    const tracker = make();
    front('editor');
    await tracker.startTracking('p1');
    await clock.advance(60_000);
    front('browser');
    await clock.advance(3000);
    front('editor');
    await clock.advance(20_000);
    expect(store.appRows).toHaveLength(0);
    await tracker.stopTracking();
    expect(rows()).toEqual([
      ['Editor', null, 63],
      ['Editor', null, 20],
    ]);
    expect(store.appRows[0]).toMatchObject({ time_entry_id: store.entries[0]!.id, project_id: 'p1', productive_time: 63 });
    expect(tracker.getContextSwitchStats()).toMatchObject({ raw: 0, effective: 0 });
  });

  it('cuts at a title change without counting a raw switch', async () => {
    const tracker = make();
    front('editor', 'a.txt');
    await tracker.startTracking('p1');
    await clock.advance(10_000);
    front('editor', 'b.txt');
    await clock.advance(10_000);
    const stats = tracker.getContextSwitchStats();
    expect(stats.raw).toBe(0);
    await tracker.stopTracking();
    expect(rows()).toEqual([
      ['Editor', 'a.txt', 10],
      ['Editor', 'b.txt', 10],
    ]);
  });

  it('counts effective switches only from saved segments of at least 10 s', async () => {
    const tracker = make();
    front('editor');
    await tracker.startTracking('p1');
    const seq: Array<[string, number]> = [['terminal', 8], ['browser', 12], ['editor', 9], ['terminal', 15], ['browser', 10]];
    await clock.advance(12_000);
    for (const [app, seconds] of seq) {
      front(app);
      await clock.advance(seconds * 1000);
    }
    const closed = await tracker.stopTracking();
    expect(rows().map(([app, , d]) => `${app}:${d}`)).toEqual(['Editor:12', 'Terminal:8', 'Browser:12', 'Editor:9', 'Terminal:15', 'Browser:10']);
    // Reference Editor (12), Browser (12) +1, Terminal (15) +1, Browser (10) +1; the 8 and 9 count nothing.
    expect(closed!.context_switches_count).toBe(3);
    expect(store.checkpoints.at(-1)!.fields.context_switches_count).toBe(3);
  });

  it('asks for an icon key once per executable and keeps a non-empty answer', async () => {
    store.iconKeys.set('/opt/editor/bin', 'editor-key');
    const tracker = make();
    front('editor', '', '/opt/editor/bin');
    await tracker.startTracking('p1');
    await clock.advance(10_000);
    await tracker.stopTracking();
    expect(store.iconLookups).toBe(1);
    expect(store.appRows[0]!.icon_key).toBe('editor-key');
  });

  it('waits with the seconds while no window is in front and books them to the next segment', async () => {
    const tracker = make();
    await tracker.startTracking('p1');
    await clock.advance(4000);
    front('editor');
    await clock.advance(6000);
    await tracker.stopTracking();
    expect(rows()).toEqual([['Editor', null, 10]]);
  });
});

describe('privacy switches', () => {
  it('reads no frontmost window and saves no segment while app monitoring is off', async () => {
    const tracker = make({ appTrackingAllowed: false, windowTitlesAllowed: true });
    front('editor', 'secret plan');
    await tracker.startTracking('p1');
    await clock.advance(30_000);
    await tracker.stopTracking();
    expect(store.frontmostReads).toBe(0);
    expect(store.appRows).toEqual([]);
    expect(store.entries[0]).toMatchObject({ duration: 30, productive_time: 30 });
  });

  it('keeps every title empty while reading window titles is off', async () => {
    const tracker = make({ appTrackingAllowed: true, windowTitlesAllowed: false });
    front('editor', 'secret plan');
    await tracker.startTracking('p1');
    await clock.advance(10_000);
    front('editor', 'another secret');
    await clock.advance(10_000);
    await tracker.stopTracking();
    expect(rows()).toEqual([['Editor', null, 20]]);
  });

  it('is off by default', () => {
    expect(make({}).getConfig()).toMatchObject({ appTrackingAllowed: false, windowTitlesAllowed: false });
  });
});
