// Main window: answers the dashboard's hosted requests with main's own client and session, and
// keeps the dashboard's picture of the signed-in person (never the session) up to date.
import { emitTo, errorText, subscribe } from '../../platform';
import type { AppSupabaseClient } from '../supabaseClient';
import { isMainOp, isRelayOp, MAIN_OPS, RELAY_OPS, type MainServices } from './ops';
import {
  AUTH_MIRROR_EVENT,
  AUTH_MIRROR_PULL_EVENT,
  HOSTED_REPLY_EVENT,
  HOSTED_REQUEST_EVENT,
  NOT_SIGNED_IN,
  RELAY_CALLERS,
  type AuthMirror,
  type HostedReply,
  type HostedRequest,
  type RelayAnswer,
} from './protocol';

export interface RelayHostDeps {
  client: () => Promise<AppSupabaseClient>;
  /** The user of main's current session, or null while signed out. */
  sessionUserId: () => string | null;
  /** Main's own services for the ops that run them; without them those ops are refused. */
  main?: MainServices;
}

const MAX_ID = 100;

/** A request that can be answered, or null: without a known caller there is nobody to reply to. */
export function readRequest(value: unknown): HostedRequest | null {
  if (!value || typeof value !== 'object') return null;
  const { id, op, args, from } = value as Record<string, unknown>;
  if (typeof id !== 'string' || id === '' || id.length > MAX_ID) return null;
  if (typeof from !== 'string' || !RELAY_CALLERS.includes(from)) return null;
  const plain = args === undefined || args === null ? {} : args;
  const usable = typeof plain === 'object' && !Array.isArray(plain);
  return { id, op: typeof op === 'string' ? op : '', args: usable ? (plain as Record<string, unknown>) : null, from };
}

function outcomeOf(answer: RelayAnswer): string {
  if (!answer.error) return 'ok';
  return answer.error.code ? `error ${answer.error.code}` : 'error';
}

/** Runs one request; the answer always has supabase-js's {data, error} shape. */
export async function runRequest(request: HostedRequest, deps: RelayHostDeps): Promise<RelayAnswer> {
  if (isMainOp(request.op)) return runMainOp(request, deps);
  if (!isRelayOp(request.op)) return { data: null, error: { code: 'PGRST000', message: 'unknown hosted operation' } };
  const op = RELAY_OPS[request.op];
  if (!request.args) return { data: null, error: { code: '22023', message: 'invalid arguments' } };
  const checked = op.check(request.args);
  if (!checked.ok) return { data: null, error: { code: '22023', message: checked.message } };
  const userId = deps.sessionUserId();
  if (!userId) return { data: null, error: { ...NOT_SIGNED_IN } };
  try {
    const client = await deps.client();
    return await op.run(client, userId, checked.value);
  } catch (error) {
    return { data: null, error: { message: errorText(error) } };
  }
}

async function runMainOp(request: HostedRequest, deps: RelayHostDeps): Promise<RelayAnswer> {
  const op = MAIN_OPS[request.op];
  if (!request.args) return { data: null, error: { code: '22023', message: 'invalid arguments' } };
  const checked = op.check(request.args);
  if (!checked.ok) return { data: null, error: { code: '22023', message: checked.message } };
  const userId = deps.sessionUserId();
  if (!userId && !op.signedOut) return { data: null, error: { ...NOT_SIGNED_IN } };
  if (!deps.main) return { data: null, error: { code: 'PGRST000', message: 'unknown hosted operation' } };
  try {
    return await op.run(deps.main, userId, checked.value);
  } catch (error) {
    return { data: null, error: { message: errorText(error) } };
  }
}

export function startHostedRelay(deps: RelayHostDeps): () => void {
  return subscribe(
    HOSTED_REQUEST_EVENT,
    (payload) => {
      const request = readRequest(payload);
      if (!request) {
        console.warn('[HOSTED_RELAY] request dropped: no known caller');
        return;
      }
      void runRequest(request, deps).then((answer) => {
        // The op name is from a fixed table; anything else the page sent stays out of the log.
        const name = isRelayOp(request.op) || isMainOp(request.op) ? request.op : 'unknown';
        console.info(`[HOSTED_RELAY] ${name}: ${outcomeOf(answer)}`);
        const reply: HostedReply = { id: request.id, data: answer.data, error: answer.error };
        emitTo(request.from, HOSTED_REPLY_EVENT, reply).catch(() => undefined);
      });
    },
    { onError: (error: unknown) => console.warn('[HOSTED_RELAY] listener failed:', errorText(error)) },
  );
}

// The widget's access gate reads the signed-in user too: without the mirror it would show nothing.
export const AUTH_MIRROR_TARGETS = ['dashboard', 'mini'] as const;

/** Sends the mirror to the dashboard and the widget now and whenever one asks; answers the sender and a stop. */
export function startAuthMirror(current: () => AuthMirror | null): { send: () => void; stop: () => void } {
  const send = () => {
    const mirror = current();
    if (!mirror) return;
    for (const target of AUTH_MIRROR_TARGETS) emitTo(target, AUTH_MIRROR_EVENT, mirror).catch(() => undefined);
  };
  return { send, stop: subscribe(AUTH_MIRROR_PULL_EVENT, send) };
}
