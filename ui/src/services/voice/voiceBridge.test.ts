// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import {
  BOUNDARY_FAILED_TEXT,
  PUSH_FAILED_TEXT,
  asMicActivityStatus,
  createVoiceBridge,
  micHoldCounts,
  probeBoundarySeconds,
  voiceAutomations,
  type VoiceBridgeDeps,
} from './voiceBridge';

/** A host whose monitor stores the switch and answers it with supported false, as on Linux. */
function linuxHost(patch: Partial<VoiceBridgeDeps> = {}) {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  let enabled = false;
  const warn = vi.fn();
  const deps: VoiceBridgeDeps = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'set_mic_activity_enabled') enabled = args?.enabled === true;
      return cmd === 'set_mic_probe_boundary' ? null : { enabled, supported: false };
    },
    inDesktopShell: () => true,
    storedSwitch: () => '1',
    warn,
    ...patch,
  };
  return { calls, warn, bridge: createVoiceBridge(deps) };
}

describe('hold test', () => {
  const now = 1_700_000_010_000;
  it.each([
    [now - 7_000, true],
    [now - 7_001, false],
    [now, true],
    [0, false],
    [-5, false],
    [Number.NaN, false],
    ['1700000010000', false],
  ])('a hold at %s → %s', (heldAt, counts) => {
    expect(micHoldCounts(heldAt, now)).toBe(counts);
  });
});

describe('voice bridge', () => {
  it.each([
    ['1', true],
    ['0', false],
    ['true', false],
    ['', false],
  ])('a stored switch of %j pushes %s', async (stored, sent) => {
    const { calls, bridge } = linuxHost({ storedSwitch: () => stored });
    expect(await bridge.pushStoredSwitch()).toEqual({ enabled: sent, supported: false });
    expect(calls).toEqual([['set_mic_activity_enabled', { enabled: sent }]]);
  });

  it.each([
    [{ enabled: true }, null],
    [{ enabled: true, supported: 'no' }, null],
    [{ enabled: 1, supported: false }, null],
    [null, null],
    ['status', null],
    [{ enabled: true, supported: false, extra: 1 }, { enabled: true, supported: false }],
  ])('status %o reads as %o', (answer, status) => {
    expect(asMicActivityStatus(answer)).toEqual(status);
  });

  it('a status without a boolean supported is no answer, and the Settings confirmation fails', async () => {
    const { bridge, warn } = linuxHost({ invoke: async () => ({ enabled: true }) });
    expect(await bridge.pushSwitch(true)).toBeNull();
    expect(await bridge.setAndConfirm(true)).toBe(false);
    expect(await bridge.readStatus()).toBeNull();
    expect(warn).toHaveBeenCalledWith(PUSH_FAILED_TEXT, expect.anything());
  });

  it('confirms only the value asked for', async () => {
    expect(await linuxHost().bridge.setAndConfirm(true)).toBe(true);
    const stuck = linuxHost({ invoke: async () => ({ enabled: false, supported: false }) });
    expect(await stuck.bridge.setAndConfirm(true)).toBe(false);
  });

  it('a failed command answers nothing and is logged', async () => {
    const { bridge, warn } = linuxHost({ invoke: async () => Promise.reject(new Error('no monitor')) });
    expect(await bridge.pushSwitch(false)).toBeNull();
    await bridge.pushProbeBoundary(120);
    expect(warn.mock.calls.map((call) => call[0])).toEqual([PUSH_FAILED_TEXT, BOUNDARY_FAILED_TEXT]);
  });

  it('outside the desktop shell sends nothing', async () => {
    const { calls, bridge } = linuxHost({ inDesktopShell: () => false });
    expect(await bridge.pushStoredSwitch()).toBeNull();
    expect(await bridge.setAndConfirm(true)).toBe(false);
    expect(await bridge.readStatus()).toBeNull();
    await bridge.pushProbeBoundary(60);
    expect(calls).toEqual([]);
  });

  it.each([
    [45.4, 45],
    [-3, 0],
    [Number.NaN, 60],
    [Infinity, 60],
  ])('probe boundary %s → %s', (seconds, sent) => {
    expect(probeBoundarySeconds(seconds)).toBe(sent);
  });

  it('pushes run in order on one chain: the monitor start waits for the stored switch', async () => {
    const order: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { bridge } = linuxHost({
      invoke: async (cmd, args) => {
        order.push(`${cmd}:${JSON.stringify(args)}`);
        if (cmd === 'set_mic_activity_enabled' && args?.enabled === true) await gate;
        return { enabled: args?.enabled === true, supported: false };
      },
    });
    const slots = voiceAutomations(bridge);
    let started = false;
    const start = slots.beforeMonitorStart().then(() => (started = true));
    slots.onIdleBoundary(120);
    slots.onIdleBoundary(120);
    await Promise.resolve();
    expect(started).toBe(false);
    expect(order).toEqual(['set_mic_activity_enabled:{"enabled":true}']);
    release();
    await start;
    await vi.waitFor(() => expect(order).toEqual(['set_mic_activity_enabled:{"enabled":true}', 'set_mic_probe_boundary:{"boundarySeconds":120}']));
    slots.onIdleBoundary(300);
    await vi.waitFor(() => expect(order).toHaveLength(3));
  });
});
