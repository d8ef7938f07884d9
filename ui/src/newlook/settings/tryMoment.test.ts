// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tryMoment, tryMomentOutcome, type TryMomentDeps } from './tryMoment';

type Handler = (payload: unknown) => void;

function fakeBridge({ emitFails = false } = {}) {
  const handlers = new Set<Handler>();
  const sent: Array<{ target: string; event: string; payload: { key: string; requestId: string } }> = [];
  const deps: TryMomentDeps = {
    desktop: () => true,
    listen: vi.fn(async (_event: string, handler: Handler) => {
      handlers.add(handler);
      return () => handlers.delete(handler);
    }) as unknown as TryMomentDeps['listen'],
    emitTo: vi.fn(async (target: string, event: string, payload: unknown) => {
      if (emitFails) throw new Error('main is gone');
      sent.push({ target, event, payload: payload as { key: string; requestId: string } });
    }) as unknown as TryMomentDeps['emitTo'],
  };
  const answer = (payload: unknown) => [...handlers].forEach((handler) => handler(payload));
  return { deps, sent, handlers, answer };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('tryMoment', () => {
  it('outside the desktop shell answers the not-desktop text without sending', async () => {
    const bridge = fakeBridge();
    await expect(tryMoment('idle', { ...bridge.deps, desktop: () => false })).resolves.toBe('Try it works in the desktop app');
    expect(bridge.sent).toEqual([]);
  });

  it('asks main and takes the first answer carrying its request id', async () => {
    const bridge = fakeBridge();
    const outcome = tryMoment('goal-reached', bridge.deps);
    await vi.waitFor(() => expect(bridge.sent).toHaveLength(1));
    const { target, event, payload } = bridge.sent[0];
    expect([target, event, payload.key]).toEqual(['main', 'widget:try-moment', 'goal-reached']);
    bridge.answer({ key: 'goal-reached', requestId: 'someone-else', delivered: true });
    bridge.answer('not a result');
    bridge.answer({ key: 'goal-reached', requestId: payload.requestId, delivered: false, reason: 'busy' });
    bridge.answer({ key: 'goal-reached', requestId: payload.requestId, delivered: true });
    await expect(outcome).resolves.toBe('The candle is busy with a note, menu or card. Close it, then try again.');
    expect(bridge.handlers.size).toBe(0);
  });

  it('without an answer in 15 s says the candle did not answer, and stops listening', async () => {
    vi.useFakeTimers();
    const bridge = fakeBridge();
    let text: string | null = null;
    void tryMoment('idle', bridge.deps).then((value) => (text = value));
    await vi.advanceTimersByTimeAsync(14999);
    expect(text).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(text).toBe('The candle did not answer. Try again.');
    expect(bridge.handlers.size).toBe(0);
  });

  it('a send that cannot reach main warns and says so', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bridge = fakeBridge({ emitFails: true });
    await expect(tryMoment('idle', bridge.deps)).resolves.toBe('The candle could not be reached. Try again.');
    expect(warn).toHaveBeenCalledWith('[SETTINGS] Try it did not reach the main window', expect.any(Error));
    expect(bridge.handlers.size).toBe(0);
  });

  it('answers whether the widget said it, and logs a failure to reach main in the asker\'s words', async () => {
    const bridge = fakeBridge();
    const outcome = tryMomentOutcome('goal-reached', bridge.deps);
    await vi.waitFor(() => expect(bridge.sent).toHaveLength(1));
    bridge.answer({ key: 'goal-reached', requestId: bridge.sent[0].payload.requestId, delivered: true });
    await expect(outcome).resolves.toEqual({ text: 'The candle is saying it on your desktop', delivered: true });

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const gone = fakeBridge({ emitFails: true });
    await expect(tryMomentOutcome('idle', gone.deps, '[NEW_LOOK] Make it speak did not reach the main window')).resolves.toEqual({
      text: 'The candle could not be reached. Try again.',
      delivered: false,
    });
    expect(warn).toHaveBeenCalledWith('[NEW_LOOK] Make it speak did not reach the main window', expect.any(Error));
  });
});
