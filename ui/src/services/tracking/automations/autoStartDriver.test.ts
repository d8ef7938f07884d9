// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ManualClock, settle } from '../../../test/manualClock';
import { AUTO_START_FAILED_TEXT, AutoStartDriver, RULES_LOAD_FAILED_TEXT, type AutoStartContext } from './autoStartDriver';
import type { AutoStartRule, FrontmostWindow } from './autoStartRuleMatcher';
import { createMomentRotation } from './coachTexts';
import type { WidgetMessage, WidgetPort } from './widgetPort';

const gedit: AutoStartRule = { id: 'r1', app_name: 'gedit', exe_path: '/usr/bin/gedit', trigger_enabled: true, project_id: 'notes' };
const projects = [
  { id: 'notes', name: 'Field notes', status: 'active' },
  { id: 'old', name: 'Old thing', status: 'archived' },
  { id: 'sel', name: 'Selected one', status: 'active' },
];

async function setup(options: { rules?: AutoStartRule[]; context?: Partial<AutoStartContext>; startFails?: boolean; inFlight?: boolean } = {}) {
  // 10:00 local, outside the default quiet hours
  const start = new Date(2026, 11, 16, 10, 0, 0).getTime();
  const clock = new ManualClock(start);
  let frontmost: FrontmostWindow | null = { app_name: 'Gedit', exe_path: '/usr/bin/gedit' };
  const sent: WidgetMessage[] = [];
  const widget: WidgetPort = {
    deliver: async (message) => {
      sent.push(message);
      return { delivered: false, ack: null, id: 'x' };
    },
    cancel: () => undefined,
  };
  const warn = vi.fn();
  let rules = options.rules ?? [gedit];
  const readRules = vi.fn(async () => rules);
  const driver = new AutoStartDriver({
    clock,
    readRules,
    readFrontmost: async () => frontmost,
    surfaceActive: () => true,
    widget,
    rotation: createMomentRotation(),
    warn,
  });
  let context: AutoStartContext = {
    signedIn: true,
    profileId: 'u1',
    isMainWindow: true,
    isTracking: false,
    projects,
    activeProject: null,
    activeTemplateId: 'deep-work',
    profile: null,
    ...options.context,
  };
  const starts: Array<[string | null, string | null, string]> = [];
  const selected: string[] = [];
  let tracking = false;
  const actions = {
    isTrackingNow: () => tracking,
    isTrackingMutationInFlight: () => options.inFlight === true,
    selectProject: async (id: string) => {
      selected.push(id);
      context = { ...context, activeProject: projects.find((p) => p.id === id) ?? null };
    },
    startTracking: async (projectId: string | null, templateId: string | null, source: string) => {
      starts.push([projectId, templateId, source]);
      if (options.startFails) throw new Error('store locked');
      tracking = true;
      context = { ...context, isTracking: true };
      driver.update(context, actions);
    },
  };
  const stopByHand = () => {
    tracking = false;
    context = { ...context, isTracking: false };
    driver.onManualStop();
    driver.update(context, actions);
  };
  driver.update(context, actions);
  // the first rule read lands and the first poll runs before time moves
  await settle();
  return {
    clock,
    driver,
    sent,
    warn,
    starts,
    selected,
    readRules,
    stopByHand,
    setFrontmost: (w: FrontmostWindow | null) => (frontmost = w),
    setRules: (next: AutoStartRule[]) => (rules = next),
    setContext: (patch: Partial<AutoStartContext>) => {
      context = { ...context, ...patch };
      driver.update(context, actions);
    },
  };
}

describe('AutoStartDriver', () => {
  it('a rule\'s app kept in front 30 s starts tracking on its project, source "auto", and says so', async () => {
    const t = await setup();
    await t.clock.advance(25_000);
    expect(t.starts).toEqual([]);
    await t.clock.advance(5_000);
    expect(t.selected).toEqual(['notes']);
    expect(t.starts).toEqual([['notes', 'deep-work', 'auto']]);
    expect(t.sent).toEqual([{ priority: 'autostart', moment: 'autostart-lit', actions: [], ttlMs: 8_000, text: 'Field notes opened \u2014 candle lit.' }]);
    expect(t.driver.currentState).toMatchObject({ latch: 'r1', autoStartedRuleId: 'r1', candidate: null });
    // tracking: the poll stops
    expect(t.clock.pendingTimers()).toBe(0);
  });

  it('after the candle stops it by hand nothing starts again in the same app; the next notice takes the other text', async () => {
    const t = await setup();
    await t.clock.advance(30_000);
    t.stopByHand();
    await t.clock.advance(40 * 60_000);
    expect(t.starts).toHaveLength(1);
    t.setFrontmost({ app_name: 'XTerm', exe_path: '/usr/bin/xterm' });
    await t.clock.advance(5_000);
    t.setFrontmost({ app_name: 'Gedit', exe_path: '/usr/bin/gedit' });
    await t.clock.advance(35_000);
    expect(t.starts).toHaveLength(2);
    expect(t.sent[1].text).toBe('Started on Field notes.');
  });

  it('an archived rule project starts the selected project', async () => {
    const t = await setup({ rules: [{ ...gedit, project_id: 'old' }], context: { activeProject: projects[2] } });
    await t.clock.advance(30_000);
    expect(t.selected).toEqual([]);
    expect(t.starts).toEqual([['sel', 'deep-work', 'auto']]);
    expect(t.sent[0].text).toBe('Selected one opened \u2014 candle lit.');
  });

  it('a change in flight drops the candidate and starts nothing', async () => {
    const t = await setup({ inFlight: true });
    await t.clock.advance(30_000);
    expect(t.starts).toEqual([]);
    expect(t.driver.currentState.candidate).toBeNull();
  });

  it('a failed start is logged and latches nothing', async () => {
    const t = await setup({ startFails: true });
    await t.clock.advance(30_000);
    expect(t.warn).toHaveBeenCalledWith(AUTO_START_FAILED_TEXT, expect.any(Error));
    expect(t.driver.currentState).toMatchObject({ latch: null, candidate: null, autoStartedRuleId: null });
    expect(t.sent).toEqual([]);
  });

  it.each<[string, Partial<AutoStartContext>]>([
    ['signed out', { signedIn: false }],
    ['no profile', { profileId: null }],
    ['a mirror window', { isMainWindow: false }],
  ])('does not poll when %s', async (_label, patch) => {
    const t = await setup({ context: patch });
    await t.clock.advance(60_000);
    expect(t.starts).toEqual([]);
    expect(t.clock.pendingTimers()).toBe(0);
  });

  it('does not poll without an enabled rule, and starts once a reload brings one', async () => {
    const t = await setup({ rules: [{ ...gedit, trigger_enabled: false }] });
    await t.clock.advance(60_000);
    expect(t.clock.pendingTimers()).toBe(0);
    t.setRules([gedit]);
    await t.driver.reloadRules();
    await t.clock.advance(30_000);
    expect(t.starts).toHaveLength(1);
  });

  it('a failed rule read keeps the previous list', async () => {
    const t = await setup();
    await t.clock.advance(5_000);
    t.readRules.mockRejectedValueOnce(new Error('gone'));
    await t.driver.reloadRules();
    expect(t.warn).toHaveBeenCalledWith(RULES_LOAD_FAILED_TEXT, expect.any(Error));
    await t.clock.advance(25_000);
    expect(t.starts).toHaveLength(1);
  });

  it('a profile switch starts over with that profile\'s rules', async () => {
    const t = await setup();
    await t.clock.advance(20_000);
    t.setRules([]);
    t.setContext({ profileId: 'u2' });
    await t.clock.advance(60_000);
    expect(t.starts).toEqual([]);
    expect(t.driver.currentState.candidate).toBeNull();
  });

  it.each<[string, AutoStartContext['profile']]>([
    ['notifications off', { notifications_enabled: false }],
    ['quiet hours around 10:00', { dnd_enabled: true, dnd_start: '09:00', dnd_end: '11:00' }],
  ])('starts but stays quiet with %s', async (_label, profile) => {
    const t = await setup({ context: { profile } });
    await t.clock.advance(30_000);
    expect(t.starts).toHaveLength(1);
    expect(t.sent).toEqual([]);
  });
});
