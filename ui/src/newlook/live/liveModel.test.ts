// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clockStore, sessionStore } from '../data/liveStores';
import { FREEFORM_TECHNIQUE, type Technique } from './liveTypes';
import { UNASSIGNED_PROJECT, setProjects, type ProjectRecord } from '../data/projectModel';
import { computeLive, shortName, type LiveInputs } from './liveModel';
import { runLivePass } from './LiveBridge';
import { NOT_TRACKING, type TrackingInput } from './trackingInput';

const NOW = new Date(2026, 11, 16, 9, 30, 0).getTime();
const writing = { ...UNASSIGNED_PROJECT, id: 'p1', name: 'Writing the annual report', real: true, appStatus: 'active' } as ProjectRecord;

function live(tracking: Partial<TrackingInput>, technique: Partial<Technique> = {}, more: Partial<LiveInputs> = {}) {
  return computeLive({
    tracking: { ...NOT_TRACKING, ...tracking },
    projects: [writing],
    realProject: (id) => (id === writing.id ? writing : null),
    technique: { ...FREEFORM_TECHNIQUE, ...technique },
    records: [],
    notes: [],
    now: NOW,
    ...more,
  });
}

const running = { isTracking: true, currentEntry: { id: 'e1', project_id: 'p1', start_time: '2026-12-16T08:00:00Z' } };

describe('the live bridge pass', () => {
  it('a focus block with a countdown and progress, without a work length, is 1200 s with 300 s left at 75 %', () => {
    const { clock } = live({ ...running, focusSessionInfo: { isActive: true, blockCountdownSeconds: 300, progress: 0.75 } });
    expect([clock.blockSeconds, clock.blockLeft, clock.blockPct]).toEqual([1200, 300, 75]);
  });

  it('without focus information or technique lengths the block is the daily goal and shows its share', () => {
    const { clock } = live({ ...running, dailyGoalHours: 2, liveTotalSeconds: 1800, liveSessionSeconds: 1800 });
    expect([clock.blockSeconds, clock.blockLeft, clock.blockPct, clock.goalPct]).toEqual([7200, 5400, 25, 25]);
  });

  it('a work length counts the block from the session seconds; a zero-minute length counts as none', () => {
    expect(live({ ...running, liveSessionSeconds: 1600 }, { workSeconds: 1500 }).clock).toMatchObject({ blockSeconds: 1500, blockLeft: 1400, blockPct: 7 });
    const { clock } = live({ ...running, focusSessionInfo: { isActive: true, blockCountdownSeconds: 120 } }, { workSeconds: null });
    expect([clock.blockSeconds, clock.blockLeft, clock.blockPct]).toEqual([120, 120, 0]);
    expect(Number.isNaN(clock.blockPct)).toBe(false);
  });

  it.each([
    ['a template break with a countdown', { templateBreakActive: true, focusSessionInfo: { isActive: true, blockCountdownSeconds: 65 } }, { breakSeconds: 300 }, 'Break · 1:05 left', 235],
    ['a break entry without lengths', { currentEntry: { id: 'e2', entry_type: 'break' }, liveSessionSeconds: 90 }, {}, 'On a break', 90],
    ['a break entry with a break length', { currentEntry: { id: 'e2', entry_type: 'break' }, liveSessionSeconds: 90 }, { breakSeconds: 300 }, 'Break · 3:30 left', 90],
  ])('%s', (_name, tracking, technique, label, breakSeconds) => {
    const { session, clock } = live({ isTracking: true, ...tracking }, technique);
    expect(session.onBreak).toBe(true);
    expect(clock.breakLabel).toBe(label);
    expect(clock.breakSeconds).toBe(breakSeconds);
  });

  it('names the session, cuts the context project to 16 characters and sums today per project', () => {
    const { session, clock } = live(
      { ...running, activeProject: { id: 'p1', name: 'x' }, lastContextSwitchApp: 'Editor', liveSessionSeconds: 600, liveTotalSeconds: 4200 },
      {},
      { records: [{ id: 'r1', projectId: 'p1', duration: 30 }, { id: 'e1', entryId: 'e1', projectId: 'p1', duration: 9 }, { id: 'r2', projectId: 'unassigned', duration: 0.5 }] },
    );
    expect(session).toMatchObject({ projectId: 'p1', sessionTitle: 'Editor', entryId: 'e1', sessionStart: '2026-12-16T08:00:00Z' });
    expect(clock.context).toEqual({ project: 'Writing the ann…', total: '1h 10m', activePct: 0, away: '6m' });
    expect(clock.projectTotals).toEqual({ p1: 2400, unassigned: 30 });
    expect(shortName('Sixteen chars ok')).toBe('Sixteen chars ok');
    expect(shortName('Fifteen chars  and more')).toBe('Fifteen chars…');
  });

  it('idle: no session, the goal, and the fallbacks', () => {
    const { session, clock } = live({ activityStatus: 'away', idleAnchorTime: NOW - 125_000, productivityPercentage: 140 }, {}, { projects: [] });
    expect(session).toMatchObject({ tracking: false, onBreak: false, project: UNASSIGNED_PROJECT, sessionTitle: 'Untitled session', entryId: null, sessionStart: null });
    expect(clock).toMatchObject({ sessionSeconds: 0, awaySeconds: 125, activePct: 100, clock: '09:30', breakLabel: '' });
  });

  it('a second of unchanged tracking notifies no session-store subscriber', () => {
    setProjects([]);
    const sources = { tracking: { ...NOT_TRACKING, ...running, liveSessionSeconds: 5 }, projects: [writing], templates: [], records: [], notes: [] };
    const previous = { technique: null };
    runLivePass(sources, NOW, previous);
    let sessionChanges = 0;
    let clockChanges = 0;
    const stops = [sessionStore.subscribe(() => (sessionChanges += 1)), clockStore.subscribe(() => (clockChanges += 1))];
    runLivePass({ ...sources, tracking: { ...sources.tracking } }, NOW + 400, previous);
    expect([sessionChanges, clockChanges]).toEqual([0, 0]);
    runLivePass({ ...sources, tracking: { ...sources.tracking, liveSessionSeconds: 6 } }, NOW + 1000, previous);
    expect([sessionChanges, clockChanges]).toEqual([0, 1]);
    stops.forEach((stop) => stop());
  });
});
