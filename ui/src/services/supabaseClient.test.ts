import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeAuthBackend, json } from '../test/fakeAuthBackend';
import { createDisabledClient, limitedFetch } from './supabaseClient';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the client of a build without backend settings', () => {
  it('refuses every sign-in with "Supabase disabled" and reads as signed out', async () => {
    const client = createDisabledClient();
    for (const answer of [
      await client.auth.signInWithPassword({ email: 'a@b.co', password: 'x' }),
      await client.auth.signUp({ email: 'a@b.co', password: 'x' }),
      await client.auth.refreshSession({ refresh_token: 't' }),
      await client.auth.exchangeCodeForSession('c'),
      await client.auth.signInWithOAuth({ provider: 'google' }),
    ]) {
      expect(answer.error?.message).toBe('Supabase disabled');
    }
    expect(await client.auth.getSession()).toEqual({ data: { session: null }, error: null });
    expect(await client.auth.signOut()).toEqual({ error: null });
    const events: unknown[] = [];
    client.auth.onAuthStateChange((event, session) => void events.push([event, session]));
    expect(events).toEqual([['SIGNED_OUT', null]]);
    expect((await client.rpc('anything')).error?.message).toBe('Supabase disabled');
    expect(await client.from('projects').select('*').eq('id', 1)).toEqual({ data: [], error: null });
    expect(await client.from('projects').upsert({ id: 1 })).toEqual({ data: null, error: null });
  });
});

describe('the hosted client', () => {
  it("keeps its session to this page: another page's client hears none of its events", async () => {
    const backend = new FakeAuthBackend();
    backend.route((r) => (r.query.get('grant_type') === 'password' ? backend.session() : undefined));
    const here = await backend.client();
    const there = await backend.client();
    const heard: string[] = [];
    there.auth.onAuthStateChange((event) => void heard.push(event));
    await there.auth.getSession();
    await here.auth.signInWithPassword({ email: 'ada@example.com', password: 'pw' });
    await new Promise((r) => setTimeout(r, 50));
    expect(heard).not.toContain('SIGNED_IN');
    expect((await there.auth.getSession()).data.session).toBeNull();
    expect(window.localStorage.length).toBe(0);
  });

  it('bounds auth requests only', async () => {
    vi.useFakeTimers();
    const seen: Array<AbortSignal | undefined> = [];
    const base = vi.fn(async (_input: RequestInfo | URL, init?: RequestInit) => {
      seen.push(init?.signal ?? undefined);
      return json(200, {});
    });
    const bounded = limitedFetch(base as unknown as typeof fetch, 8000);
    await bounded('http://h/rest/v1/projects');
    await bounded('http://h/auth/v1/token?grant_type=refresh_token', { method: 'POST' });
    expect(seen[0]).toBeUndefined();
    expect(seen[1]).toBeInstanceOf(AbortSignal);
  });
});
