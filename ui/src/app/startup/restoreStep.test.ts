import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runRestoreStep } from './restoreStep';

describe('runRestoreStep', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('answers the result and logs start and completion', async () => {
    await expect(runRestoreStep('cloud restore', async () => ({ batches: [] }), 10000)).resolves.toEqual({ batches: [] });
    expect(console.info).toHaveBeenCalledWith('[APP] Startup restore: cloud restore started');
    expect(console.info).toHaveBeenCalledWith('[APP] Startup restore: cloud restore completed');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('ends a hang at the limit with the timeout text and ignores the late answer', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    let finish: (value: string) => void = () => undefined;
    const step = runRestoreStep('cloud restore', () => new Promise<string>((resolve) => (finish = resolve)), 10000);
    let answered: unknown = 'pending';
    void step.then((value) => (answered = value));
    await vi.advanceTimersByTimeAsync(9999);
    expect(answered).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).toBeNull();
    expect(warn).toHaveBeenCalledWith('[APP] Startup restore: cloud restore failed; continuing locally', 'cloud restore timed out after 10000ms');
    finish('late');
    await vi.advanceTimersByTimeAsync(0);
    expect(answered).toBeNull();
  });

  it('never throws: a rejection or a throw answers null', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(runRestoreStep('post-restore sync flush', () => Promise.reject(new Error('down')), 6000)).resolves.toBeNull();
    await expect(runRestoreStep('tracking data refresh', () => { throw new Error('sync throw'); }, 4000)).resolves.toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });
});
