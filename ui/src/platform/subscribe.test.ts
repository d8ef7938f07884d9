import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// A host whose listen answers only when the test says so, as the bridge does once the host replied.
const pending: Array<{ event: string; handler: (payload: unknown) => void; resolve: () => void; reject: (e: unknown) => void }> = [];
const unlistened: string[] = [];
vi.mock('./host', () => ({
  listen: (event: string, handler: (payload: unknown) => void) =>
    new Promise((resolve, reject) => {
      pending.push({
        event,
        handler,
        resolve: () => resolve(() => unlistened.push(event)),
        reject,
      });
    }),
}));

const { subscribe, useNativeEvent } = await import('./subscribe');

const settle = () => act(async () => undefined);
const deliver = (payload: unknown) => pending.forEach((p) => p.handler(payload));

afterEach(() => {
  pending.length = 0;
  unlistened.length = 0;
});

describe('subscribe', () => {
  it('a listener removed before its subscription resolves is never called, and its listener is dropped once it exists', async () => {
    const handler = vi.fn();
    const onReady = vi.fn();
    const stop = subscribe('e', handler, { onReady });
    stop();
    pending[0].resolve();
    await settle();
    deliver('late');
    expect(handler).not.toHaveBeenCalled();
    expect(onReady).not.toHaveBeenCalled();
    expect(unlistened).toEqual(['e']);
  });

  it('delivers while live, is ready once the listener is in place, and stops once', async () => {
    const handler = vi.fn();
    const onReady = vi.fn();
    const stop = subscribe('e', handler, { onReady });
    expect(onReady).not.toHaveBeenCalled();
    pending[0].resolve();
    await settle();
    expect(onReady).toHaveBeenCalledTimes(1);
    deliver(1);
    stop();
    stop();
    deliver(2);
    expect(handler.mock.calls).toEqual([[1]]);
    expect(unlistened).toEqual(['e']);
  });

  it('a refused listen goes to onError, and is otherwise quiet', async () => {
    const onError = vi.fn();
    subscribe('e', vi.fn(), { onError });
    subscribe('f', vi.fn());
    pending[0].reject(new Error('no host'));
    pending[1].reject(new Error('no host'));
    await settle();
    expect(onError).toHaveBeenCalledWith(new Error('no host'));
  });
});

describe('useNativeEvent', () => {
  it('unmounting before the subscription resolves never calls the handler; the latest handler runs without a new listen', async () => {
    const first = vi.fn();
    const gone = renderHook(() => useNativeEvent('e', first));
    gone.unmount();
    pending[0].resolve();
    await settle();
    deliver('late');
    expect(first).not.toHaveBeenCalled();
    expect(unlistened).toEqual(['e']);

    const second = vi.fn();
    const third = vi.fn();
    const live = renderHook(({ handler }) => useNativeEvent('g', handler), { initialProps: { handler: second } });
    pending[1].resolve();
    await settle();
    live.rerender({ handler: third });
    pending[1].handler('now');
    expect(pending).toHaveLength(2);
    expect(second).not.toHaveBeenCalled();
    expect(third).toHaveBeenCalledWith('now');
    live.unmount();
    expect(unlistened).toEqual(['e', 'g']);
  });

  it('listens only while enabled', async () => {
    const handler = vi.fn();
    const hook = renderHook(({ enabled }) => useNativeEvent('e', handler, { enabled }), { initialProps: { enabled: false } });
    expect(pending).toHaveLength(0);
    hook.rerender({ enabled: true });
    expect(pending).toHaveLength(1);
    pending[0].resolve();
    await settle();
    hook.rerender({ enabled: false });
    expect(unlistened).toEqual(['e']);
  });
});
