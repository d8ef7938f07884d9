import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { hostedRelay, resetRelayClientForTests } from './relayClient';
import { HOSTED_REPLY_EVENT, HOSTED_REQUEST_EVENT } from './protocol';

describe('hostedRelay.call from the dashboard', () => {
  let host: FakeHost;
  beforeEach(() => {
    resetRelayClientForTests();
    host = new FakeHost('dashboard');
  });
  afterEach(() => {
    vi.useRealTimers();
    resetBridge();
  });

  const sentRequest = async () => {
    await vi.waitFor(() => expect(host.emitted(HOSTED_REQUEST_EVENT).length).toBeGreaterThan(0));
    return host.emitted(HOSTED_REQUEST_EVENT).at(-1)!;
  };

  it('asks main and resolves with the reply of its own id only', async () => {
    const answer = hostedRelay.call('leaderboard.me', { week: '2026-12-14' });
    const sent = await sentRequest();
    const { id, op, args, from } = sent.payload as Record<string, unknown>;
    expect([sent.target, op, args, from]).toEqual(['main', 'leaderboard.me', { week: '2026-12-14' }, 'dashboard']);
    host.fire(HOSTED_REPLY_EVENT, { id: 'someone-else', data: 1, error: null });
    host.fire(HOSTED_REPLY_EVENT, { id, data: { joined: true }, error: null });
    host.fire(HOSTED_REPLY_EVENT, { id, data: { joined: false }, error: null });
    expect(await answer).toEqual({ data: { joined: true }, error: null });
  });

  it('gives up after 15000 ms with the offline text', async () => {
    vi.useFakeTimers();
    const answer = hostedRelay.call('workspace.membership');
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
    expect(host.emitted(HOSTED_REQUEST_EVENT).length).toBe(1);
    await vi.advanceTimersByTimeAsync(14999);
    let settled = false;
    void answer.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await answer).toEqual({ data: null, error: { message: 'hosted relay timed out after 15000ms' } });
  });

  it('answers an error, not a throw, outside the desktop shell', async () => {
    resetBridge();
    resetRelayClientForTests();
    const answer = await hostedRelay.call('workspace.membership');
    expect(answer.data).toBeNull();
    expect(answer.error?.message).toMatch(/not available/);
  });
});
