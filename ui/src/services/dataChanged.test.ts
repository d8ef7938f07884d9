// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { installBridge, resetBridge } from '../platform';
import { broadcastDataChanged, listenDataChanged } from './dataChanged';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => resetBridge());

describe('dataChanged', () => {
  it('filters by kind, reading a payload without kind as time-entries', async () => {
    const host = new FakeHost();
    const entries = vi.fn();
    const projects = vi.fn();
    const all = vi.fn();
    listenDataChanged(entries, ['time-entries']);
    listenDataChanged(projects, ['projects']);
    listenDataChanged(all);
    await flush();
    host.fire('zendaro:data-changed', {});
    host.fire('zendaro:data-changed', null);
    host.fire('zendaro:data-changed', { kind: 'projects' });
    expect(entries.mock.calls).toEqual([['time-entries'], ['time-entries']]);
    expect(projects.mock.calls).toEqual([['projects']]);
    expect(all.mock.calls).toEqual([['time-entries'], ['time-entries'], ['projects']]);
  });

  it('broadcasts to every window, the sender included', async () => {
    const host = new FakeHost();
    const heard = vi.fn();
    listenDataChanged(heard);
    await flush();
    broadcastDataChanged('clients');
    await flush();
    expect(host.emitted('zendaro:data-changed')[0]).toMatchObject({ target: null, payload: { kind: 'clients' } });
    expect(heard).toHaveBeenCalledWith('clients');
  });

  it('an unsubscribe before the subscription settles leaves no listener behind', async () => {
    const host = new FakeHost();
    let release!: () => void;
    host.ready = new Promise<void>((resolve) => (release = resolve));
    const handler = vi.fn();
    const stop = listenDataChanged(handler);
    stop();
    release();
    await flush();
    host.fire('zendaro:data-changed', { kind: 'projects' });
    expect(handler).not.toHaveBeenCalled();
    expect(host.listening.size).toBe(0);
  });

  it('does nothing outside the desktop host', async () => {
    installBridge(null);
    const handler = vi.fn();
    const stop = listenDataChanged(handler);
    expect(typeof stop).toBe('function');
    stop();
    expect(() => broadcastDataChanged('projects')).not.toThrow();
  });

  it('swallows a failed emit', async () => {
    const host = new FakeHost();
    host.send = () => {
      throw new Error('gone');
    };
    broadcastDataChanged('projects');
    await flush();
    expect(host.sent).toEqual([]);
  });
});
