// A fetch that answers the hosted auth API the way the stand-in does, for the real client library.
import { createAppClient } from '../services/supabaseClient';
import type { BuildConfig } from '../services/buildConfig';

export const testConfig: BuildConfig = {
  supabaseUrl: 'http://127.0.0.1:54321',
  supabaseKey: 'sb_publishable_test',
  downloadsUrl: 'https://example.org/dl',
  siteUrl: 'https://example.org',
  version: '0.0.0',
};

export interface AuthRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  body: Record<string, unknown>;
  authorization: string | null;
}

export type Answer = Response | Promise<Response> | 'hang' | 'network-down';
export type Route = (request: AuthRequest) => Answer | undefined;

const b64url = (text: string) => btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

export function fakeJwt(sub: string): string {
  const exp = Math.floor(Date.now() / 1000) + 3600;
  return `${b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))}.${b64url(JSON.stringify({ sub, exp, role: 'authenticated' }))}.c2ln`;
}

export interface FakeUser {
  id: string;
  email: string;
  email_confirmed_at: string | null;
  user_metadata: Record<string, unknown>;
  identities: unknown[];
}

export function fakeUser(overrides: Partial<FakeUser> = {}): FakeUser {
  return {
    id: '1b7c2f0e-5a1d-4c8e-9f3b-2d6a7e8c9b10',
    email: 'ada@example.com',
    email_confirmed_at: '2026-01-01T00:00:00Z',
    user_metadata: { display_name: 'Ada' },
    identities: [{ provider: 'email' }],
    ...overrides,
  };
}

export function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json', 'x-supabase-api-version': '2024-01-01' },
  });
}

export function authError(status: number, code: string, message: string): Response {
  return json(status, { code, error_code: code, msg: message, message });
}

export function sessionBody(user: FakeUser, refreshToken: string) {
  return {
    access_token: fakeJwt(user.id),
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    refresh_token: refreshToken,
    user,
  };
}

/** Routes are tried last first; an unrouted request answers 404. */
export class FakeAuthBackend {
  readonly requests: AuthRequest[] = [];
  private readonly routes: Route[] = [];
  user = fakeUser();
  private issued = 0;

  constructor() {
    // By default every refresh rotates and every logout succeeds.
    this.route((r) => (r.path === '/token' && r.query.get('grant_type') === 'refresh_token' ? this.session() : undefined));
    this.route((r) => (r.path === '/logout' ? new Response(null, { status: 204 }) : undefined));
  }

  route(route: Route): this {
    this.routes.unshift(route);
    return this;
  }

  /** A new session for the backend's user, with a fresh refresh token. */
  session(): Response {
    this.issued += 1;
    return json(200, sessionBody(this.user, `refresh-${this.issued}`));
  }

  get lastIssuedToken(): string {
    return `refresh-${this.issued}`;
  }

  sent(path: string, grant?: string): AuthRequest[] {
    return this.requests.filter((r) => r.path === path && (grant === undefined || r.query.get('grant_type') === grant));
  }

  readonly fetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const headers = new Headers(init?.headers);
    const request: AuthRequest = {
      method: init?.method ?? 'GET',
      path: url.pathname.replace(/^\/auth\/v1/, ''),
      query: url.searchParams,
      body: typeof init?.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : {},
      authorization: headers.get('authorization'),
    };
    this.requests.push(request);
    let answer: Answer | undefined;
    for (const route of this.routes) {
      answer = route(request);
      if (answer !== undefined) break;
    }
    if (answer === 'network-down') throw new TypeError('Failed to fetch');
    if (answer === 'hang') {
      return new Promise<Response>((_, failed) => {
        const signal = init?.signal;
        signal?.addEventListener('abort', () => failed(signal.reason ?? new DOMException('aborted', 'AbortError')), { once: true });
      });
    }
    return answer ?? json(404, { code: 'not_found', message: 'no route' });
  };

  client() {
    return createAppClient(testConfig, { fetch: this.fetch });
  }
}
