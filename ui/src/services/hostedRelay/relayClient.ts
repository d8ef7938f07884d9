// The dashboard's way to the hosted backend: each call is asked of the main window, which holds
// the one session, and answered by event.
import { currentLabel, emitTo, errorText, listen } from '../../platform';
import {
  HOSTED_REPLY_EVENT,
  HOSTED_REQUEST_EVENT,
  RELAY_TIMEOUT_MS,
  RELAY_TIMEOUT_TEXT,
  type RelayAnswer,
  type RelayError,
} from './protocol';

type Settle = (answer: RelayAnswer) => void;

const pending = new Map<string, Settle>();
let listening: Promise<void> | null = null;
let counter = 0;

function readError(value: unknown): RelayError | null {
  if (!value || typeof value !== 'object') return null;
  const e = value as Record<string, unknown>;
  const out: RelayError = { message: typeof e.message === 'string' ? e.message : 'hosted request failed' };
  for (const key of ['code', 'details', 'hint'] as const) if (typeof e[key] === 'string') out[key] = e[key] as string;
  return out;
}

function ensureListening(): Promise<void> {
  if (!listening) {
    const made = listen(HOSTED_REPLY_EVENT, (payload) => {
      if (!payload || typeof payload !== 'object') return;
      const { id, data, error } = payload as Record<string, unknown>;
      if (typeof id !== 'string') return;
      const settle = pending.get(id);
      if (!settle) return;
      pending.delete(id);
      settle({ data: data ?? null, error: readError(error) });
    }).then(() => undefined);
    listening = made;
    made.catch(() => {
      if (listening === made) listening = null;
    });
  }
  return listening;
}

function nextId(): string {
  counter += 1;
  const random = Math.random().toString(36).slice(2, 10);
  return `${currentLabel()}-${Date.now().toString(36)}-${counter}-${random}`;
}

async function call<T = unknown>(op: string, args: Record<string, unknown> = {}, timeoutMs = RELAY_TIMEOUT_MS): Promise<RelayAnswer<T>> {
  try {
    await ensureListening();
  } catch (error) {
    return { data: null, error: { message: errorText(error) } };
  }
  const id = nextId();
  return new Promise<RelayAnswer<T>>((resolve) => {
    const timer = setTimeout(() => {
      pending.delete(id);
      resolve({ data: null, error: { message: RELAY_TIMEOUT_TEXT } });
    }, timeoutMs);
    pending.set(id, (answer) => {
      clearTimeout(timer);
      resolve(answer as RelayAnswer<T>);
    });
    emitTo('main', HOSTED_REQUEST_EVENT, { id, op, args, from: currentLabel() }).catch((error: unknown) => {
      if (!pending.delete(id)) return;
      clearTimeout(timer);
      resolve({ data: null, error: { message: errorText(error) } });
    });
  });
}

export const hostedRelay = { call };

/** Tests start each case without waiting calls or a listener. */
export function resetRelayClientForTests(): void {
  pending.clear();
  listening = null;
}
