// The cross-window "re-read what you show" announcement after a local write.
import { emit, isDesktopHost, listen, subscribeWith } from '../platform';

export const DATA_CHANGED_EVENT = 'zendaro:data-changed';
export const DATA_KINDS = ['time-entries', 'projects'] as const;

export type DataKind = 'time-entries' | 'projects' | 'clients' | 'app-rules' | 'plan' | 'workbook-notes' | 'profile';

/** Fire and forget; every window hears it, the sender included. */
export function broadcastDataChanged(kind: DataKind | string): void {
  if (!isDesktopHost()) return;
  emit(DATA_CHANGED_EVENT, { kind }).catch(() => undefined);
}

export function listenDataChanged(handler: (kind: string) => void, kinds?: readonly string[]): () => void {
  if (!isDesktopHost()) return () => undefined;
  // The platform's listen by name, so a window's host stand-in in a test is what it follows.
  return subscribeWith((live) => listen(DATA_CHANGED_EVENT, live), (payload: unknown) => {
    const raw = payload && typeof payload === 'object' ? (payload as { kind?: unknown }).kind : undefined;
    const kind = typeof raw === 'string' && raw ? raw : 'time-entries';
    if (kinds && !kinds.includes(kind)) return;
    handler(kind);
  });
}
