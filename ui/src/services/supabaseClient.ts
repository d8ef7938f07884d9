// The one hosted-backend client of this window, or a substitute that refuses everything when the
// build has no backend settings. The library is loaded on first use, so it stays out of the
// window's first script.
import type { SupabaseClient } from '@supabase/supabase-js';
import { buildConfig, hasBackendConfig, type BuildConfig } from './buildConfig';
import { SUPABASE_DISABLED } from './authMessages';

export type AppSupabaseClient = SupabaseClient;

export const isSupabaseConfigured: boolean = hasBackendConfig(buildConfig);

/** An auth request that never answers would hold the library's one refresh in flight for good. */
export const AUTH_REQUEST_LIMIT_MS = 8000;

/** The session's only home: a key/value map that lives as long as the page. */
export class MemoryStore {
  private readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.has(key) ? this.items.get(key)! : null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
  get size(): number {
    return this.items.size;
  }
}

const stores = new WeakMap<object, MemoryStore>();

/** Empties the client's session store (session and PKCE verifier) whatever the library holds. */
export function forgetLocalSession(client: AppSupabaseClient): void {
  stores.get(client)?.clear();
}

export function memoryStoreOf(client: AppSupabaseClient): MemoryStore | undefined {
  return stores.get(client);
}

function authPath(input: RequestInfo | URL): boolean {
  const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  return url.includes('/auth/v1/');
}

/** The page's fetch, with a time limit on auth requests. */
export function limitedFetch(base: typeof fetch, limitMs = AUTH_REQUEST_LIMIT_MS): typeof fetch {
  return (input, init) => {
    if (!authPath(input)) return base(input, init);
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(new DOMException('auth request timed out', 'TimeoutError')), limitMs);
    const outer = init?.signal;
    if (outer) {
      if (outer.aborted) controller.abort(outer.reason);
      else outer.addEventListener('abort', () => controller.abort(outer.reason), { once: true });
    }
    return base(input, { ...init, signal: controller.signal }).finally(() => clearTimeout(timer));
  };
}

// randomUUID exists only in secure contexts; getRandomValues everywhere.
function pageKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export interface ClientOptions {
  fetch?: typeof fetch;
}

export async function createAppClient(config: BuildConfig, options: ClientOptions = {}): Promise<AppSupabaseClient> {
  const { createClient } = await import('@supabase/supabase-js');
  const store = new MemoryStore();
  const client = createClient(config.supabaseUrl, config.supabaseKey, {
    auth: {
      flowType: 'pkce',
      autoRefreshToken: true,
      persistSession: true,
      detectSessionInUrl: false,
      storage: store,
      // The library shares auth events, sessions included, with every page of the origin that uses
      // the same key; the three windows share one origin, and the session stays in this page.
      storageKey: `sb-zendaro-${pageKey()}`,
    },
    global: { fetch: limitedFetch(options.fetch ?? ((input, init) => fetch(input, init))) },
  });
  stores.set(client, store);
  return client;
}

const disabledError = () => ({ name: 'AuthError', message: SUPABASE_DISABLED, status: 0, code: undefined });
const refused = async () => ({ data: { user: null, session: null, url: null }, error: disabledError() });

// Answers empty data to a select and no data to the other table operations, at any point of a chain.
function tableBuilder(operation: 'select' | 'other' | null = null): unknown {
  const result = { data: operation === 'select' ? [] : null, error: null };
  const target = {};
  return new Proxy(target, {
    get(_target, property) {
      if (property === 'then') {
        return (done: (value: unknown) => unknown, failed?: (error: unknown) => unknown) =>
          Promise.resolve(result).then(done, failed);
      }
      if (property === 'select') return () => tableBuilder(operation ?? 'select');
      if (['insert', 'update', 'upsert', 'delete'].includes(String(property))) return () => tableBuilder('other');
      return () => tableBuilder(operation);
    },
  });
}

/** The client of a build without backend settings: the same surface, refusing every sign-in. */
export function createDisabledClient(): AppSupabaseClient {
  const auth = {
    getSession: async () => ({ data: { session: null }, error: null }),
    getUser: async () => ({ data: { user: null }, error: null }),
    signOut: async () => ({ error: null }),
    signInWithPassword: refused,
    signUp: refused,
    verifyOtp: refused,
    resend: refused,
    refreshSession: refused,
    resetPasswordForEmail: refused,
    signInWithOAuth: refused,
    exchangeCodeForSession: refused,
    onAuthStateChange: (listener: (event: string, session: null) => void) => {
      listener('SIGNED_OUT', null);
      return { data: { subscription: { id: 'disabled', callback: listener, unsubscribe: () => undefined } } };
    },
    startAutoRefresh: async () => undefined,
    stopAutoRefresh: async () => undefined,
  };
  const client = {
    auth,
    rpc: async () => ({ data: null, error: { message: SUPABASE_DISABLED, details: '', hint: '', code: '' } }),
    from: () => tableBuilder(),
  };
  return client as unknown as AppSupabaseClient;
}

let shared: Promise<AppSupabaseClient> | null = null;

/** This window's client, made once; every caller shares the same promise. */
export function loadSupabase(): Promise<AppSupabaseClient> {
  if (!shared) {
    const made = isSupabaseConfigured ? createAppClient(buildConfig) : Promise.resolve(createDisabledClient());
    shared = made;
    // A failed load (a chunk that did not arrive) may be tried again.
    made.catch(() => {
      if (shared === made) shared = null;
    });
  }
  return shared;
}

/** Tests put a client of their own (or the default again, with null) under the module. */
export function replaceSupabaseForTests(client: AppSupabaseClient | null): void {
  shared = client ? Promise.resolve(client) : null;
}
