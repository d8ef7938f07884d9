// One window's view of the updater. Only the main window changes it; the others mirror it.

export type UpdateState =
  | { phase: 'idle' }
  | { phase: 'checking' }
  | { phase: 'none' }
  | { phase: 'downloading'; version: string; received: number; total?: number }
  | { phase: 'ready'; version: string; notes?: string }
  | { phase: 'installing'; version: string }
  | { phase: 'error'; message: string; version?: string };

export type UpdatePhase = UpdateState['phase'];

export const IDLE_STATE: UpdateState = Object.freeze({ phase: 'idle' });

/** Whole percent of the download, or null while the size is unknown or nothing downloads. */
export function updatePercent(state: UpdateState): number | null {
  if (state.phase !== 'downloading' || !(typeof state.total === 'number' && state.total > 0)) return null;
  const percent = Math.round((state.received / state.total) * 100);
  return Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : null;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const text = (value: unknown): value is string => typeof value === 'string';

/** Another window's state as it came over the event bus, or null when it is not one. */
export function readUpdateState(value: unknown): UpdateState | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  switch (v.phase) {
    case 'idle':
    case 'checking':
    case 'none':
      return { phase: v.phase };
    case 'downloading':
      if (!text(v.version) || !finite(v.received)) return null;
      return finite(v.total)
        ? { phase: 'downloading', version: v.version, received: v.received, total: v.total }
        : { phase: 'downloading', version: v.version, received: v.received };
    case 'ready':
      if (!text(v.version)) return null;
      return text(v.notes) ? { phase: 'ready', version: v.version, notes: v.notes } : { phase: 'ready', version: v.version };
    case 'installing':
      return text(v.version) ? { phase: 'installing', version: v.version } : null;
    case 'error':
      if (!text(v.message)) return null;
      return text(v.version) ? { phase: 'error', message: v.message, version: v.version } : { phase: 'error', message: v.message };
    default:
      return null;
  }
}
