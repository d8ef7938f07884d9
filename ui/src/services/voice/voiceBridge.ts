// Carries the voice-as-activity switch and the idle boundary to the native input monitor, and says
// for how long a microphone hold keeps the person active. Nothing on Linux sends a hold (the status
// answers supported false), so the switch is stored but talking never counts.

import { invoke as hostInvoke, isDesktopHost } from '../../platform';
import { readLocalSwitch } from '../localSwitches';

export const MIC_HOLD_EVENT = 'zendaro:mic-hold';
export const MIC_HOLD_WINDOW_MS = 7_000;
export const DEFAULT_PROBE_BOUNDARY_SECONDS = 60;

const LOG = '[MIC_ACTIVITY]';
export const PUSH_FAILED_TEXT = `${LOG} Failed to push voice-as-activity setting:`;
export const READ_FAILED_TEXT = `${LOG} Failed to read mic activity status:`;
export const BOUNDARY_FAILED_TEXT = `${LOG} Failed to push probe boundary:`;

export interface MicActivityStatus {
  enabled: boolean;
  supported: boolean;
}

export function asMicActivityStatus(value: unknown): MicActivityStatus | null {
  if (!value || typeof value !== 'object') return null;
  const { enabled, supported } = value as Record<string, unknown>;
  return typeof enabled === 'boolean' && typeof supported === 'boolean' ? { enabled, supported } : null;
}

/** A hold at `heldAtMs` keeps the person active at `nowMs` for 7 s; 0 or a non-number never does. */
export function micHoldCounts(heldAtMs: unknown, nowMs: number): boolean {
  return typeof heldAtMs === 'number' && Number.isFinite(heldAtMs) && heldAtMs > 0 && nowMs - heldAtMs <= MIC_HOLD_WINDOW_MS;
}

export function probeBoundarySeconds(seconds: number): number {
  return Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : DEFAULT_PROBE_BOUNDARY_SECONDS;
}

export interface VoiceBridgeDeps {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  inDesktopShell(): boolean;
  storedSwitch(): string;
  warn(...parts: unknown[]): void;
}

const defaultDeps: VoiceBridgeDeps = {
  invoke: (cmd, args) => hostInvoke(cmd, args),
  inDesktopShell: isDesktopHost,
  storedSwitch: () => readLocalSwitch('count-voice-as-activity'),
  warn: (...parts) => console.warn(...parts),
};

export interface VoiceBridge {
  /** Pushes the switch; answers the monitor's status, or null. */
  pushSwitch(enabled: boolean): Promise<MicActivityStatus | null>;
  /** Pushes the stored switch on the chain; the monitor's start waits for the answer. */
  pushStoredSwitch(): Promise<MicActivityStatus | null>;
  /** For the Settings dialog: true only when the monitor took the value asked for. */
  setAndConfirm(enabled: boolean): Promise<boolean>;
  readStatus(): Promise<MicActivityStatus | null>;
  pushProbeBoundary(seconds: number): Promise<void>;
}

export function createVoiceBridge(given: Partial<VoiceBridgeDeps> = {}): VoiceBridge {
  const deps = { ...defaultDeps, ...given };
  // One chain: a later push never overtakes an earlier one at the monitor.
  let chain: Promise<unknown> = Promise.resolve();
  const enqueue = <T>(work: () => Promise<T>): Promise<T> => {
    const next = chain.then(work, work);
    chain = next.catch(() => undefined);
    return next;
  };

  const pushSwitch = (enabled: boolean) =>
    enqueue(async () => {
      if (!deps.inDesktopShell()) return null;
      try {
        const status = asMicActivityStatus(await deps.invoke('set_mic_activity_enabled', { enabled }));
        if (!status) deps.warn(PUSH_FAILED_TEXT, 'invalid status');
        return status;
      } catch (error) {
        deps.warn(PUSH_FAILED_TEXT, error);
        return null;
      }
    });

  return {
    pushSwitch,
    pushStoredSwitch: () => pushSwitch(deps.storedSwitch() === '1'),
    async setAndConfirm(enabled) {
      const status = await pushSwitch(enabled);
      return status !== null && status.enabled === enabled;
    },
    async readStatus() {
      if (!deps.inDesktopShell()) return null;
      try {
        const status = asMicActivityStatus(await deps.invoke('get_mic_activity_status'));
        if (!status) deps.warn(READ_FAILED_TEXT, 'invalid status');
        return status;
      } catch (error) {
        deps.warn(READ_FAILED_TEXT, error);
        return null;
      }
    },
    pushProbeBoundary: (seconds) =>
      enqueue(async () => {
        if (!deps.inDesktopShell()) return;
        try {
          await deps.invoke('set_mic_probe_boundary', { boundarySeconds: probeBoundarySeconds(seconds) });
        } catch (error) {
          deps.warn(BOUNDARY_FAILED_TEXT, error);
        }
      }),
  };
}

/** The tracking context's slots: the stored switch before each monitor start, the boundary on change. */
export function voiceAutomations(bridge: VoiceBridge): { beforeMonitorStart: () => Promise<void>; onIdleBoundary: (seconds: number) => void } {
  let lastBoundary: number | null = null;
  return {
    beforeMonitorStart: async () => {
      await bridge.pushStoredSwitch();
    },
    onIdleBoundary: (seconds) => {
      const boundary = probeBoundarySeconds(seconds);
      if (boundary === lastBoundary) return;
      lastBoundary = boundary;
      void bridge.pushProbeBoundary(seconds);
    },
  };
}
