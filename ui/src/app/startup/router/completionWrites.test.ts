// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { runCompletionWrites } from './completionWrites';

const input = { authUserId: 'user-1', email: 'a@b.c', displayName: 'Ada', onboardingCompleted: true, onboardingData: { v4: {} } };

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('runCompletionWrites', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['succeeded', (d: ReturnType<typeof deferred>) => d.resolve(), 0],
    ['failed', (d: ReturnType<typeof deferred>) => d.reject(new Error('offline')), 1],
  ])('starts the push only after the upsert %s', async (_label, settle, warnings) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const order: string[] = [];
    const upsert = deferred();
    const writers = {
      upsertHostedOnboarding: vi.fn(() => {
        order.push('upsert');
        return upsert.promise;
      }),
      pushNow: vi.fn(async (reason: string) => {
        order.push(`push:${reason}`);
      }),
    };
    const run = runCompletionWrites(writers, input);
    await Promise.resolve();
    await Promise.resolve();
    expect(order).toEqual(['upsert']);
    expect(writers.upsertHostedOnboarding).toHaveBeenCalledWith(input);
    settle(upsert);
    await run;
    expect(order).toEqual(['upsert', 'push:onboarding-complete']);
    expect(warn).toHaveBeenCalledTimes(warnings);
    if (warnings) expect(warn.mock.calls[0][0]).toBe('[APP] Onboarding completion: cloud profile failed (continuing locally):');
  });

  it('logs a failed push and never rejects', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const writers = { upsertHostedOnboarding: async () => undefined, pushNow: async () => Promise.reject(new Error('timeout')) };
    await expect(runCompletionWrites(writers, input)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[APP] Onboarding completion: sync deferred:', 'timeout');
  });
});
