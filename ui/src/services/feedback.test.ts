// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  buildFeedbackPayload,
  feedbackDeviceId,
  FEEDBACK_DEVICE_KEY,
  submitFeedback,
  validateFeedback,
  type FeedbackInput,
} from './feedback';

const valid: FeedbackInput = { kind: 'bug', title: 'Timer froze', body: 'It stopped at noon.', name: 'Ada', email: 'ada@example.com' };
const config = { supabaseUrl: 'http://127.0.0.1:54321', supabaseKey: 'sb_publishable_key' };

describe('validateFeedback', () => {
  it.each([
    [{ title: 'x'.repeat(120) }, null],
    [{ title: 'x'.repeat(121) }, ['title', 'Keep the title under 120 characters.']],
    [{ title: '   ' }, ['title', 'Give it a short title.']],
    [{ body: '  123456789  ' }, ['body', 'Say a little more, at least ten characters.']],
    [{ body: 'x'.repeat(4001) }, ['body', 'Keep it under 4000 characters.']],
    [{ name: ' ' }, ['name', 'Your name.']],
    [{ email: 'ada@example' }, ['email', 'That email does not look right.']],
    [{ email: 'ada lovelace@example.com' }, ['email', 'That email does not look right.']],
  ])('%o', (change, failure) => {
    const result = validateFeedback({ ...valid, ...change });
    expect(result).toEqual(failure ? { ok: false, field: failure[0], message: failure[1] } : { ok: true });
  });
});

describe('buildFeedbackPayload', () => {
  it.each([
    ['bug', 'linux', 'bugs', 'linux'],
    ['idea', 'macos', 'features', 'macos'],
    ['idea', 'windows', 'features', 'windows'],
    ['bug', 'unknown', 'bugs', 'windows'],
  ] as const)('%s on %s goes to %s as %s', (kind, platform, board, sent) => {
    const payload = buildFeedbackPayload({ ...valid, kind }, { platform, appVersion: '0.4.1', osLabel: 'Linux' });
    expect(payload.board).toBe(board);
    expect(payload.platform).toBe(sent);
  });

  it('ends the body with the version line and sends keys in order', () => {
    const payload = buildFeedbackPayload(
      { ...valid, body: '  It stopped at noon.  ' },
      { platform: 'linux', appVersion: '0.4.1', osLabel: 'Linux' },
    );
    expect(payload.body).toBe('It stopped at noon.\n\nZendaro 0.4.1 · Linux');
    expect(Object.keys(payload)).toEqual(['board', 'platform', 'title', 'body', 'author_name', 'email', 'website']);
  });
});

describe('feedbackDeviceId', () => {
  it('creates one id and reuses it; storage failures drop it', () => {
    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    const first = feedbackDeviceId(storage);
    expect(first).toMatch(/^[0-9a-f-]{36}$/);
    expect(feedbackDeviceId(storage)).toBe(first);
    expect(store.get(FEEDBACK_DEVICE_KEY)).toBe(first);
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => undefined };
    expect(feedbackDeviceId(broken)).toBeUndefined();
  });
});

describe('submitFeedback', () => {
  afterEach(() => vi.useRealTimers());
  const payload = buildFeedbackPayload(valid, { platform: 'linux', appVersion: '0.4.1', osLabel: 'Linux' });

  it('posts with the publishable key, never a session, and the device id', async () => {
    const fetchImpl = vi.fn(async () => new Response('{}', { status: 201 }));
    await expect(submitFeedback(payload, { config, fetchImpl, deviceId: () => 'device-1' })).resolves.toEqual({ ok: true });
    const [url, init] = fetchImpl.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:54321/functions/v1/feedback_submit_v2');
    expect(init.headers).toEqual({
      apikey: 'sb_publishable_key',
      Authorization: 'Bearer sb_publishable_key',
      'Content-Type': 'application/json',
    });
    expect(JSON.parse(String(init.body)).device_id).toBe('device-1');
  });

  it.each([
    [429, 'Too many reports for now. Try again in an hour.'],
    [500, 'Could not send it. Try again in a moment.'],
  ])('status %i', async (status, message) => {
    const fetchImpl = vi.fn(async () => new Response('{}', { status }));
    await expect(submitFeedback(payload, { config, fetchImpl, deviceId: () => undefined })).resolves.toEqual({ ok: false, message });
  });

  it('leaves the device id out when there is none; network failures and the 20 s limit say no connection', async () => {
    const offline = vi.fn(async () => {
      throw new TypeError('fetch failed');
    });
    const noConnection = { ok: false, message: 'No connection. Try again when you are back online.' };
    await expect(submitFeedback(payload, { config, fetchImpl: offline, deviceId: () => undefined })).resolves.toEqual(noConnection);
    expect(JSON.parse(String((offline.mock.calls[0] as unknown as [string, RequestInit])[1].body))).not.toHaveProperty('device_id');

    vi.useFakeTimers();
    const hanging = vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(new Error('aborted')))),
    );
    const answer = submitFeedback(payload, { config, fetchImpl: hanging as unknown as typeof fetch, deviceId: () => undefined });
    await vi.advanceTimersByTimeAsync(19_999);
    let settled = false;
    void answer.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(answer).resolves.toEqual(noConnection);
  });
});
