import { describe, expect, it, vi } from 'vitest';
import { JourneyUserError, OWNER_CHANGED_MESSAGE } from '../journey/errors';
import { lessonPill } from './LessonWidget';
import { lessonProject, SAMPLE_LESSON_PROJECT } from './lessonProject';
import { lessonTimeText } from './lessonTime';
import { PRACTICE_TEXTS, PracticeSession, practiceErrorText, type PracticeEntry, type PracticeTracking } from './practiceSession';

/**
 * A tracking context over one store: the store's running entry is what `activeEntry` reads, the
 * context follows it unless a case makes them disagree (a tray stop, a stop that did not take).
 */
function fakeWorld(options: { running?: PracticeEntry | null; consent?: boolean } = {}) {
  let store: PracticeEntry | null = options.running ?? null;
  let next = 1;
  const calls: string[] = [];
  const saved: Array<[string | null, number]> = [];
  const lit: number[] = [];
  const reported: number[] = [];
  const tracking: PracticeTracking & { inFlight: boolean; startsAs: PracticeEntry['entry_type']; stopSticks: boolean; startFails: boolean } = {
    isTracking: store !== null,
    currentEntry: store,
    liveSessionSeconds: 0,
    activeProject: { id: 'active-project' },
    activeTemplateId: 'deep-work',
    inFlight: false,
    startsAs: 'work',
    stopSticks: false,
    startFails: false,
    isTrackingMutationInFlight: () => tracking.inFlight,
    startTracking: vi.fn(async (projectId?: string | null, templateId?: string | null) => {
      calls.push(`start ${projectId} ${templateId}`);
      if (tracking.startFails) throw new Error('native start failed');
      store = { id: `entry-${next++}`, entry_type: tracking.startsAs, project_id: projectId ?? null };
      tracking.isTracking = true;
      tracking.currentEntry = store;
      tracking.liveSessionSeconds = 0;
    }),
    stopTracking: vi.fn(async () => {
      calls.push(`stop ${store?.id ?? 'none'}`);
      if (tracking.stopSticks) return;
      store = null;
      tracking.isTracking = false;
    }),
  };
  let consent = options.consent ?? true;
  let ownerHolds = true;
  let saveFails = false;
  const session = new PracticeSession({
    tracking: () => tracking,
    activeEntry: async () => store,
    assertOwner: () => {
      if (!ownerHolds) throw new JourneyUserError(OWNER_CHANGED_MESSAGE);
    },
    savePractice: async (entryId, seconds) => {
      if (saveFails) throw new Error('disk full');
      saved.push([entryId, seconds]);
    },
    hasConsent: () => consent,
    onLit: (seconds) => lit.push(seconds),
    onSeconds: (seconds) => reported.push(seconds),
  });
  return {
    session,
    tracking,
    calls,
    saved,
    lit,
    reported,
    setConsent: (value: boolean) => (consent = value),
    setOwner: (value: boolean) => (ownerHolds = value),
    setSaveFails: (value: boolean) => (saveFails = value),
    /** The tray stops the running entry: the store and the context both let it go. */
    trayStop: () => {
      store = null;
      tracking.isTracking = false;
    },
    store: () => store,
  };
}

const failure = async (run: Promise<unknown>) => {
  try {
    await run;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  return null;
};

describe('PracticeSession', () => {
  it.each([
    ['an older or missing consent', () => fakeWorld({ consent: false }), PRACTICE_TEXTS.consent],
    ['an entry already running', () => fakeWorld({ running: { id: 'mine', entry_type: 'work' } }), PRACTICE_TEXTS.alreadyRunning],
    [
      'the start reads back a break',
      () => {
        const world = fakeWorld();
        world.tracking.startsAs = 'break';
        return world;
      },
      PRACTICE_TEXTS.didNotStart,
    ],
    [
      'the tracking context busy',
      () => {
        const world = fakeWorld();
        world.tracking.inFlight = true;
        return world;
      },
      PRACTICE_TEXTS.busy,
    ],
    [
      'another account signed in',
      () => {
        const world = fakeWorld();
        world.setOwner(false);
        return world;
      },
      OWNER_CHANGED_MESSAGE,
    ],
  ])('start refuses with %s, owning nothing and telling the journey nothing', async (_name, make, text) => {
    const world = make();
    expect(await failure(world.session.start())).toBe(text);
    expect(world.session.ownedEntry).toBeNull();
    expect(world.session.carriedSeconds).toBe(0);
    expect(world.lit).toEqual([]);
    expect(world.session.busy).toBe(false);
    if (text === PRACTICE_TEXTS.consent || text === PRACTICE_TEXTS.alreadyRunning) expect(world.calls).toEqual([]);
  });

  it('start runs on the intent, else the active project and template, saves the record first and lights the candle', async () => {
    const world = fakeWorld();
    await world.session.start({ projectId: 'lesson', templateId: 'pomodoro' });
    expect(world.calls).toEqual(['start lesson pomodoro']);
    expect(world.saved).toEqual([['entry-1', 0]]);
    expect(world.session.ownedEntry).toBe('entry-1');
    expect(world.lit).toEqual([0]);
    expect(world.session.running).toBe(true);

    const other = fakeWorld();
    await other.session.start();
    expect(other.calls).toEqual(['start active-project deep-work']);
  });

  it('take-over stops the other session first, then starts the practice; its own entry is left alone', async () => {
    const world = fakeWorld({ running: { id: 'theirs', entry_type: 'work' } });
    expect(world.session.external).toBe(true);
    await world.session.takeOver({ projectId: 'lesson', templateId: null });
    expect(world.calls).toEqual(['stop theirs', 'start lesson deep-work']);
    expect(world.session.ownedEntry).toBe('entry-1');
    expect(world.lit).toEqual([0]);

    await world.session.takeOver({ projectId: 'lesson' });
    expect(world.calls).toHaveLength(2);
  });

  it('take-over fails when the other session is still running after its stop, starting nothing', async () => {
    const world = fakeWorld({ running: { id: 'theirs', entry_type: 'work' } });
    world.tracking.stopSticks = true;
    expect(await failure(world.session.takeOver({ projectId: 'lesson' }))).toBe(PRACTICE_TEXTS.otherStillRunning);
    expect(world.calls).toEqual(['stop theirs']);
    expect(world.session.ownedEntry).toBeNull();
  });

  it('stop adds the live seconds, remembers none and reports the carried seconds', async () => {
    const world = fakeWorld();
    await world.session.start({ projectId: 'lesson' });
    world.tracking.liveSessionSeconds = 14.6;
    expect(world.session.seconds).toBe(15);
    expect(await world.session.stop()).toBe(15);
    expect(world.saved.at(-1)).toEqual([null, 15]);
    expect(world.session.ownedEntry).toBeNull();
    expect(world.reported).toEqual([15]);
    expect(world.session.running).toBe(false);
    expect(world.session.seconds).toBe(15);
  });

  it('stop refuses while another entry runs, and leaves it running', async () => {
    const world = fakeWorld({ running: { id: 'theirs', entry_type: 'work' } });
    expect(await failure(world.session.stop())).toBe(PRACTICE_TEXTS.differentRunning);
    expect(world.calls).toEqual([]);
    expect(world.store()?.id).toBe('theirs');
  });

  it('after a tray stop, Stop remembers none and adds nothing', async () => {
    const world = fakeWorld();
    await world.session.start({ projectId: 'lesson' });
    world.tracking.liveSessionSeconds = 40;
    world.trayStop();
    expect(await world.session.stop()).toBe(0);
    expect(world.calls).toEqual(['start lesson deep-work']);
    expect(world.saved.at(-1)).toEqual([null, 0]);
    expect(world.session.ownedEntry).toBeNull();
  });

  it.each([
    ['the stop does not take', (world: ReturnType<typeof fakeWorld>) => (world.tracking.stopSticks = true), PRACTICE_TEXTS.stillRunning],
    ['the record cannot be saved', (world: ReturnType<typeof fakeWorld>) => world.setSaveFails(true), 'disk full'],
    ['the account changes meanwhile', (world: ReturnType<typeof fakeWorld>) => world.setOwner(false), OWNER_CHANGED_MESSAGE],
  ])('a failed stop (%s) keeps the owned entry and the carried seconds', async (_name, breakIt, text) => {
    const world = fakeWorld();
    await world.session.start({ projectId: 'lesson' });
    world.tracking.liveSessionSeconds = 9;
    breakIt(world);
    expect(await failure(world.session.stop())).toBe(text);
    expect(world.session.ownedEntry).toBe('entry-1');
    expect(world.session.carriedSeconds).toBe(0);
    expect(world.reported).toEqual([]);
    expect(world.session.busy).toBe(false);
  });

  it('a failed start keeps what was owned and carried before it', async () => {
    const world = fakeWorld();
    world.session.seed({ ownedEntry: null, seconds: 30 });
    world.tracking.startFails = true;
    expect(await failure(world.session.start({ projectId: 'lesson' }))).toBe('native start failed');
    expect([world.session.ownedEntry, world.session.carriedSeconds]).toEqual([null, 30]);
  });

  it('is seeded once, bounded to a day', () => {
    const world = fakeWorld();
    world.session.seed({ ownedEntry: 'old', seconds: 100000 });
    world.session.seed({ ownedEntry: 'other', seconds: 5 });
    expect([world.session.ownedEntry, world.session.carriedSeconds]).toEqual(['old', 86400]);
  });

  it('derives running, on break, external, busy and seconds from the tracking context', async () => {
    const world = fakeWorld();
    world.session.seed({ ownedEntry: null, seconds: 20 });
    const read = () => ({
      running: world.session.running,
      onBreak: world.session.onBreak,
      external: world.session.external,
      busy: world.session.busy,
      seconds: world.session.seconds,
    });
    expect(read()).toEqual({ running: false, onBreak: false, external: false, busy: false, seconds: 20 });

    await world.session.start({ projectId: 'lesson' });
    world.tracking.liveSessionSeconds = 5;
    expect(read()).toEqual({ running: true, onBreak: false, external: false, busy: false, seconds: 25 });

    world.tracking.currentEntry = { ...world.tracking.currentEntry!, entry_type: 'break' };
    expect(read()).toMatchObject({ running: true, onBreak: true });

    world.tracking.currentEntry = { id: 'theirs', entry_type: 'work' };
    expect(read()).toEqual({ running: false, onBreak: false, external: true, busy: false, seconds: 20 });
    world.tracking.inFlight = true;
    expect(read().external).toBe(false);

    world.tracking.inFlight = false;
    let release!: () => void;
    world.tracking.stopTracking = vi.fn(() => new Promise<void>((done) => (release = done)));
    world.tracking.currentEntry = { id: 'entry-1', entry_type: 'work' };
    const stopping = world.session.stop();
    await vi.waitFor(() => expect(world.tracking.stopTracking).toHaveBeenCalled());
    expect(read().busy).toBe(true);
    release();
    await stopping.catch(() => undefined);
  });
});

describe('practiceErrorText', () => {
  it.each([
    [new Error(PRACTICE_TEXTS.alreadyRunning), PRACTICE_TEXTS.alreadyRunning],
    [new JourneyUserError(OWNER_CHANGED_MESSAGE), OWNER_CHANGED_MESSAGE],
    [new Error('sqlite: disk I/O error'), 'fallback'],
    ['text thrown', 'fallback'],
    [new JourneyUserError('  '), 'fallback'],
  ])('%s shows %s', (error, shown) => {
    expect(practiceErrorText(error, 'fallback')).toBe(shown);
  });
});

describe('lessonProject', () => {
  const projects = [
    { id: 'answered', name: 'Client site', color: '#4C93FF', status: 'active' },
    { id: 'archived', name: 'Old', color: '#000000', status: 'archived' },
    { id: 'active', name: 'Admin', color: '', status: 'active' },
  ];
  it.each([
    ['the practice entry’s project while it runs', { practiceProjectId: 'active', answersProjectId: 'answered' }, 'active'],
    ['the answers’ project', { practiceProjectId: null, answersProjectId: 'answered' }, 'answered'],
    ['an archived answer passed over for the active project', { practiceProjectId: null, answersProjectId: 'archived', activeProjectId: 'active' }, 'active'],
    ['an id that names no project passed over', { practiceProjectId: 'gone', answersProjectId: null, activeProjectId: 'answered' }, 'answered'],
    ['the sample when none is found', { practiceProjectId: null, answersProjectId: 'archived', activeProjectId: null }, null],
  ])('%s', (_name, ids, expected) => {
    const found = lessonProject({ projects, activeProjectId: null, ...ids });
    expect(found.id).toBe(expected);
  });

  it('falls back to "Personal Projects" in the palette’s first colour, and gives a colourless project that colour', () => {
    expect(lessonProject({ projects: [], practiceProjectId: null, answersProjectId: null, activeProjectId: null })).toEqual({
      id: null,
      name: 'Personal Projects',
      color: '#C77D4C',
    });
    expect(SAMPLE_LESSON_PROJECT.color).toBe('#C77D4C');
    expect(lessonProject({ projects, practiceProjectId: 'active', answersProjectId: null, activeProjectId: null }).color).toBe('#C77D4C');
  });
});

describe('the lesson widget', () => {
  it.each([
    [3725, '1h 02m'],
    [3900, '1h 05m'],
    [247, '4m 07s'],
    [0, '0m 00s'],
    [-5, '0m 00s'],
    [Number.NaN, '0m 00s'],
  ])('reads %s seconds as %s', (seconds, text) => {
    expect(lessonTimeText(seconds)).toBe(text);
  });

  const project = { id: 'p', name: 'Client site', color: '#4C93FF' };
  it.each([
    ['running', { running: true, onBreak: false, external: false }, { dot: 'project', color: '#4C93FF', name: 'Client site', time: '4m 07s' }],
    ['on a break', { running: true, onBreak: true, external: false }, { dot: 'break', color: '#6f9bd1', name: 'Client site', time: '4m 07s' }],
    ['another session', { running: false, onBreak: false, external: true }, { dot: 'off', color: null, name: 'Another session', time: '' }],
    ['nothing', { running: false, onBreak: false, external: false }, { dot: 'off', color: null, name: 'Not tracking', time: '' }],
  ])('its pill %s', (_name, state, pill) => {
    expect(lessonPill({ project, seconds: 247, ...state })).toEqual(pill);
  });
});

describe('usePracticeSession', () => {
  it('is seeded in the render that first sees the journey ready, once', async () => {
    const { renderHook } = await import('@testing-library/react');
    const { usePracticeSession } = await import('./usePracticeSession');
    const loaded = { ownedEntry: 'running-entry', seconds: 12 };
    const options = (phase: 'loading' | 'ready') => ({
      state: { phase, snapshot: null, error: null, errorFix: null, busy: false },
      journey: { update: () => undefined, checkpoint: () => undefined },
      adapter: { practice: () => ({ ...loaded }), savePractice: async () => undefined },
      assertOwner: () => undefined,
      stopPractice: { current: () => undefined },
    });
    const { result, rerender } = renderHook(
      (props: ReturnType<typeof options>) => {
        const session = usePracticeSession(props);
        return { session, owned: session.ownedEntry };
      },
      { initialProps: options('loading') },
    );
    expect(result.current.owned).toBeNull();
    rerender(options('ready'));
    expect(result.current.owned).toBe('running-entry');
    loaded.ownedEntry = 'other';
    rerender(options('ready'));
    expect(result.current.session.ownedEntry).toBe('running-entry');
    expect(result.current.session.carriedSeconds).toBe(12);
  });
});
