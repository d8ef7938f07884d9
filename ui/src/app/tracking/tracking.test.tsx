import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitTo, resetBridge } from '../../platform/host';
import { FakeHost } from '../../test/fakeHost';
import { ManualClock, settle } from '../../test/manualClock';
import { mountTracking, project, type Harness } from '../../test/trackingHarness';
import { MainWindowTracking, type SnapshotDeps } from './MainWindowTracking';
import { createRequestHandlers, type RequestHandlerDeps } from './requestHandlers';
import { trackingSurfaceActive } from './trackingSurface';

let sent: Array<[string, string, unknown]>;
let storeProjects: ReturnType<typeof project>[];
const requestDeps: RequestHandlerDeps = {
  getProjects: async () => storeProjects,
  dashboardExists: async () => true,
  emitTo: async (label, event, payload) => void sent.push([label, event, payload]),
};

beforeEach(() => {
  sent = [];
  storeProjects = [];
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  resetBridge();
});

const PROJECTS = [project('p1'), project('p2'), project('done', 'completed'), project('old', 'archived')];

async function withHandlers() {
  const h = await mountTracking({ projects: PROJECTS });
  const handlers = createRequestHandlers(() => h.value(), requestDeps);
  return { h, handlers, run: (work: () => Promise<void>) => h.act(work) };
}

const refusedWith = (line: string) => expect(console.log).toHaveBeenCalledWith(line);

describe('tracking requests', () => {
  it('toggles on the selected project with the request source, and off again', async () => {
    const sources: Array<string | undefined> = [];
    const h = await mountTracking({ projects: PROJECTS, automations: { onManualStart: (_e, source) => void sources.push(source) } });
    const handlers = createRequestHandlers(() => h.value(), requestDeps);
    // An unknown project id starts on the selected project.
    await h.act(() => handlers.toggle({ source: 'shortcut', projectId: 'nope' }));
    expect(h.value().currentEntry).toMatchObject({ project_id: 'p1', is_active: true });
    await h.act(() => handlers.toggle({ source: 'tray' }));
    expect(h.value().isTracking).toBe(false);
    expect(h.store.entries).toHaveLength(1);
    expect(sources).toEqual(['shortcut']);
  });

  it('refuses a toggle on a break entry and during a focus break with "on-break"', async () => {
    const { h, handlers, run } = await withHandlers();
    await run(async () => void (await h.value().startBreak('p1')));
    await run(() => handlers.toggle({ source: 'tray' }));
    refusedWith('[APP] Tracking toggle request refused: on-break');
    expect(h.value().isTracking).toBe(true);
    await run(async () => void (await h.value().resumeFromBreak()));
    await run(async () => h.value().setTemplateBreakActive(true));
    vi.mocked(console.log).mockClear();
    await run(() => handlers.toggle({ source: 'tray' }));
    refusedWith('[APP] Tracking toggle request refused: on-break');
  });

  it('refuses a second request a moment after the first with "mutation-in-flight": one entry', async () => {
    const { h, handlers, run } = await withHandlers();
    await run(() => Promise.all([handlers.toggle({ source: 'shortcut' }), handlers.toggle({ source: 'dashboard' })]).then(() => undefined));
    refusedWith('[APP] Tracking toggle request refused: mutation-in-flight');
    expect(h.store.entries).toHaveLength(1);
    expect(h.value().isTracking).toBe(true);
  });

  it('refuses a break request while not tracking, and answers two while working with a break, then work', async () => {
    const { h, handlers, run } = await withHandlers();
    await run(() => handlers.breakRequest({ source: 'widget' }));
    refusedWith('[APP] Break request refused: not-tracking');
    await run(() => handlers.toggle({ source: 'dashboard' }));
    await run(() => handlers.breakRequest({ source: 'dashboard' }));
    expect(h.value().currentEntry).toMatchObject({ entry_type: 'break', project_id: 'p1' });
    await run(() => handlers.breakRequest({ source: 'dashboard' }));
    expect(h.value().currentEntry).toMatchObject({ entry_type: 'work', project_id: 'p1' });
    expect(h.store.entries.map((e) => `${e.entry_type}:${e.is_active}`)).toEqual(['work:false', 'break:false', 'work:true']);
  });

  it('leaves the break to a running focus session: "start-break" while working, "skip-break" in its break', async () => {
    const { h, handlers, run } = await withHandlers();
    const seen: string[] = [];
    const take = (event: Event) => {
      seen.push((event as CustomEvent<{ type: string }>).detail.type);
      event.preventDefault();
    };
    window.addEventListener('candle:focus-session-action', take);
    try {
      await run(() => handlers.toggle({ source: 'widget' }));
      await run(() => handlers.breakRequest({ source: 'widget' }));
      await run(async () => h.value().setTemplateBreakActive(true));
      await run(() => handlers.breakRequest({ source: 'widget' }));
    } finally {
      window.removeEventListener('candle:focus-session-action', take);
    }
    expect(seen).toEqual(['start-break', 'skip-break']);
    expect(h.store.entries).toHaveLength(1);
  });

  it.each([
    ['tray', 'done', false, null],
    ['tray', 'old', false, null],
    ['widget', 'done', true, null],
    ['dashboard', 'old', false, '[APP] Project switch request refused: project-unavailable'],
  ])('a %s switch to the %s project starts: %s', async (source, id, starts, line) => {
    storeProjects = PROJECTS;
    const { h, handlers, run } = await withHandlers();
    await run(() => handlers.projectSwitch({ source, projectId: id }));
    expect(h.value().isTracking).toBe(starts);
    if (starts) expect(h.value().currentEntry?.project_id).toBe(id);
    if (line) refusedWith(line);
    else expect(console.log).not.toHaveBeenCalledWith(expect.stringContaining('[APP] Project switch request refused'));
  });

  it('switches a running session to the target and tells the dashboard; a tray switch closes the first entry', async () => {
    storeProjects = PROJECTS;
    const { h, handlers, run } = await withHandlers();
    await run(() => handlers.toggle({ source: 'tray' }));
    await h.advance(3000);
    await run(() => handlers.projectSwitch({ source: 'tray', projectId: 'p2' }));
    expect(h.store.entries.map((e) => [e.project_id, e.is_active])).toEqual([['p1', false], ['p2', true]]);
    expect(h.store.entries[0]!.duration).toBe(3);
    expect(sent).toContainEqual(['dashboard', 'tracking:active-project', { projectId: 'p2' }]);
  });

  it('ignores a switch without a project id', async () => {
    const { h, handlers, run } = await withHandlers();
    await run(() => handlers.projectSwitch({ source: 'widget' }));
    expect(h.value().isTracking).toBe(false);
  });
});

describe('the main window for the other surfaces', () => {
  let host: FakeHost;
  let h: Harness;
  const snapshots = () => host.sent.filter((m) => m.kind === 'emit' && m.event === 'tracking:live-snapshot');

  async function mountMain() {
    host = new FakeHost('main');
    const snapshotDeps: SnapshotDeps = {
      windowExists: async (label) => host.windows.has(label),
      emitTo,
    };
    const manual = new ManualClock();
    h = await mountTracking({ clock: manual, projects: PROJECTS, children: <MainWindowTracking requestDeps={requestDeps} snapshotDeps={snapshotDeps} clock={manual} /> });
  }

  it('sends nothing while neither mirror window is open, then a snapshot a second to each open one', async () => {
    await mountMain();
    await h.advance(3000);
    expect(snapshots()).toHaveLength(0);
    host.windows.set('mini', { label: 'mini', options: {}, visible: true, minimized: false, maximized: false, fullscreen: false, state: {} });
    await h.act(() => h.value().startTracking('p1').then(() => undefined));
    // One second at a time, so the page renders between sends as it does outside a test.
    for (let i = 0; i < 3; i++) await h.advance(1000);
    const sentNow = snapshots();
    expect(sentNow.length).toBe(3);
    expect(sentNow.every((m) => m.target === 'mini')).toBe(true);
    const last = sentNow.at(-1)!.payload as Record<string, number>;
    expect(last).toMatchObject({ isTracking: true, projectId: 'p1', activityStatus: 'active' });
    expect(last.productiveTime).toBeGreaterThanOrEqual(2);
    expect(last.sessionDuration).toBe(last.productiveTime);
    expect(last.entryId).toBeTruthy();
  });

  it('answers the shortcut\u2019s toggle sent to the main window', async () => {
    await mountMain();
    await h.act(async () => {
      host.fire('tracking:request-toggle', { source: 'shortcut' });
      await settle();
      await settle();
    });
    expect(h.value().isTracking).toBe(true);
  });
});

describe('trackingSurfaceActive', () => {
  it.each([
    [{ isMainWindow: true, gateResolved: true, screen: 'tracking', blockingScreen: false }, true],
    [{ isMainWindow: true, gateResolved: false, screen: 'tracking', blockingScreen: false }, false],
    [{ isMainWindow: true, gateResolved: true, screen: 'onboarding', blockingScreen: false }, false],
    [{ isMainWindow: true, gateResolved: true, screen: 'tracking', blockingScreen: true }, false],
    [{ isMainWindow: false, gateResolved: true, screen: 'tracking', blockingScreen: false }, false],
  ])('%o → %s', (inputs, active) => {
    expect(trackingSurfaceActive(inputs)).toBe(active);
  });
});
