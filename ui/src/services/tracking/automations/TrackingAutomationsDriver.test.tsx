import { describe, expect, it, vi } from 'vitest';
import { ManualClock } from '../../../test/manualClock';
import { mountTracking, project } from '../../../test/trackingHarness';
import type { AutoStartRule, FrontmostWindow } from './autoStartRuleMatcher';
import { createTrackingAutomations } from './trackingAutomations';
import { TrackingAutomationsDriver } from './TrackingAutomationsDriver';
import type { VoiceBridge } from '../../voice';

const rule: AutoStartRule = { id: 'r1', app_name: '', exe_path: '/usr/bin/gedit', trigger_enabled: true, project_id: 'p2' };

async function mount(strict: boolean) {
  const clock = new ManualClock();
  const readRules = vi.fn(async () => [rule]);
  let frontmost: FrontmostWindow | null = { app_name: 'Gedit', exe_path: '/usr/bin/gedit' };
  const voice: VoiceBridge = {
    pushSwitch: vi.fn(async () => null),
    pushStoredSwitch: vi.fn(async () => ({ enabled: false, supported: false })),
    setAndConfirm: vi.fn(async () => false),
    readStatus: vi.fn(async () => null),
    pushProbeBoundary: vi.fn(async () => undefined),
  };
  const kit = createTrackingAutomations({
    clock,
    voice,
    autoStart: { readRules, readFrontmost: async () => frontmost },
    suggestions: { readFrontmostApp: async () => 'Gedit', readAffinity: async () => null },
  });
  const h = await mountTracking({
    clock,
    strict,
    projects: [project('p1'), project('p2', 'active', 'Notes')],
    automations: kit.slots,
    children: <TrackingAutomationsDriver kit={kit} signedIn profile={{ id: 'owner' }} surfaceActive inDesktopShell />,
  });
  return { h, kit, voice, readRules, setFrontmost: (w: FrontmostWindow | null) => (frontmost = w) };
}

describe('TrackingAutomationsDriver in the tracking context', () => {
  it.each([false, true])('a rule\'s app kept in front 30 s starts tracking on its project; the candle\'s stop keeps it off (StrictMode %s)', async (strict) => {
    const { h, voice } = await mount(strict);
    await h.advance(25_000);
    expect(h.value().isTracking).toBe(false);
    await h.advance(10_000);
    expect(h.value().isTracking).toBe(true);
    expect(h.value().currentEntry?.project_id).toBe('p2');
    expect(h.value().activeProject?.id).toBe('p2');
    // the monitor's start waited for the stored voice switch
    expect(voice.pushStoredSwitch).toHaveBeenCalled();
    expect(h.monitorCalls).toContain('start');

    await h.act(() => h.value().stopTracking());
    expect(h.value().isTracking).toBe(false);
    await h.advance(120_000);
    expect(h.value().isTracking).toBe(false);
    h.unmount();
    expect(h.clock.pendingTimers()).toBe(0);
  });

  it('rules are re-read with the local data; a session started by hand is never the engine\'s, so its stop sets no cooldown', async () => {
    const { h, kit, readRules } = await mount(false);
    const reads = readRules.mock.calls.length;
    await h.act(() => h.value().refreshLocalTrackingData());
    expect(readRules.mock.calls.length).toBe(reads + 1);
    await h.act(() => h.value().startTracking('p1', null, 'popup'));
    await h.act(() => h.value().stopTracking());
    // the rule's app is still in front, so the stop's "*" latch holds
    await h.advance(60_000);
    expect(kit.autoStart.currentState).toMatchObject({ latch: '*', cooldowns: {}, autoStartedRuleId: null });
    expect(h.value().isTracking).toBe(false);
    h.unmount();
  });
});
