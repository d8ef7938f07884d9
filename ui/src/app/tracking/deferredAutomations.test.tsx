// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { TrackingAutomations } from '../../services/tracking/TimeTrackingProvider';
import type { TrackingAutomationsKit } from '../../services/tracking/automations/trackingAutomations';
import { createTrackingAutomations } from '../../services/tracking/automations/trackingAutomations';
import type { VoiceBridge } from '../../services/voice';
import { DEFERRED_SLOTS, deferTrackingAutomations } from './deferredAutomations';
import { mainWidgetChannel } from '../../services/widget/widgetChannel';

const showSimple = vi.fn(async () => ({ success: true, notificationId: 'notification-1', error: null }));
vi.mock('../../services/notifications/notificationManager', () => ({ getNotificationManager: () => ({ showSimple }) }));

const quietVoice: VoiceBridge = {
  pushSwitch: async () => null,
  pushStoredSwitch: async () => ({ enabled: false, supported: false }),
  setAndConfirm: async () => false,
  readStatus: async () => null,
  pushProbeBoundary: async () => undefined,
};

function recordingKit(calls: string[]) {
  const slots: TrackingAutomations = {
    beforeMonitorStart: async () => void calls.push('beforeMonitorStart'),
    onIdleBoundary: (seconds) => void calls.push(`onIdleBoundary ${seconds}`),
    onManualStart: (entry) => void calls.push(`onManualStart ${entry.id}`),
    onManualStop: () => void calls.push('onManualStop'),
    onSuspendClose: (at) => void calls.push(`onSuspendClose ${at}`),
    onLocalDataRefresh: () => void calls.push('onLocalDataRefresh'),
  };
  return { slots } as unknown as TrackingAutomationsKit;
}

function controlledLoad(kit: TrackingAutomationsKit) {
  let finish!: () => void;
  const create = vi.fn(() => new Promise<TrackingAutomationsKit>((done) => (finish = () => done(kit))));
  return { create, finish: () => finish() };
}

describe('the deferred automations kit', () => {
  it('stands in for exactly the slots the kit fills', () => {
    const kit = createTrackingAutomations({ voice: quietVoice });
    try {
      const filled = Object.keys(kit.slots).filter((slot) => typeof kit.slots[slot as keyof TrackingAutomations] === 'function');
      expect([...filled].sort()).toEqual([...DEFERRED_SLOTS].sort());
      const deferred = deferTrackingAutomations(async () => kit).slots;
      expect(Object.keys(deferred).filter((slot) => slot !== 'widget').sort()).toEqual([...filled].sort());
      expect(deferred.widget).toBe(mainWidgetChannel());
    } finally {
      kit.dispose();
    }
  });

  it('hands the sleep notice to the window\'s notification manager', () => {
    const kit = createTrackingAutomations({ voice: quietVoice });
    try {
      kit.slots.showNotice?.({ title: 'Tracking stopped', body: 'Tracking stopped at 22:10 while the computer slept.', type: 'info' });
      expect(showSimple).toHaveBeenCalledWith('Tracking stopped', 'Tracking stopped at 22:10 while the computer slept.', 'info');
    } finally {
      kit.dispose();
    }
  });

  it('calls made before the kit loads reach it in order, and the monitor start waits for its slot', async () => {
    const calls: string[] = [];
    const { create, finish } = controlledLoad(recordingKit(calls));
    const deferred = deferTrackingAutomations(create);
    deferred.slots.onIdleBoundary(90);
    deferred.slots.onManualStart({ id: 'e1' } as Parameters<Required<TrackingAutomations>['onManualStart']>[0]);
    let started = false;
    const monitor = deferred.slots.beforeMonitorStart().then(() => (started = true));
    deferred.slots.onSuspendClose('2026-12-16T09:00:00Z');
    await Promise.resolve();
    expect(calls).toEqual([]);
    expect(started).toBe(false);
    expect(deferred.loaded()).toBeNull();

    finish();
    await monitor;
    expect(calls).toEqual(['onIdleBoundary 90', 'onManualStart e1', 'beforeMonitorStart', 'onSuspendClose 2026-12-16T09:00:00Z']);
    expect(create).toHaveBeenCalledTimes(1);

    // Once loaded, a call reaches the kit at once, and a second load answers the same kit.
    deferred.slots.onManualStop(null);
    expect(calls.at(-1)).toBe('onManualStop');
    expect(await deferred.load()).toBe(deferred.loaded());
    expect(create).toHaveBeenCalledTimes(1);
  });

  it('a failed load is logged, not thrown into the tracking context', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const deferred = deferTrackingAutomations(async () => {
      throw new Error('chunk missing');
    });
    expect(() => deferred.slots.onLocalDataRefresh()).not.toThrow();
    await expect(deferred.slots.beforeMonitorStart()).rejects.toThrow('chunk missing');
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(expect.stringContaining('Failed to load the automations'), 'chunk missing'));
    warn.mockRestore();
  });
});
