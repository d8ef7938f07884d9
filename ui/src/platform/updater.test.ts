// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { resetBridge } from './host';
import { checkUpdate, shellAppVersion } from './updater';
import type { UpdaterProgress } from './protocol';

afterEach(() => resetBridge());

describe('the update handle', () => {
  it('carries the release and hears only well-formed progress, listening before the download starts', async () => {
    const host = new FakeHost('main');
    host.shellHandlers.set('updater.check', () => ({ version: '0.4.2', currentVersion: '0.4.1', date: '', body: 'Notes' }));
    let listeningAtStart = false;
    host.shellHandlers.set('updater.download', () => {
      listeningAtStart = host.listening.has('updater:progress');
      for (const payload of [
        { event: 'Started', contentLength: 300 },
        { event: 'Progress', chunkLength: 100 },
        { event: 'Progress', chunkLength: 'lots' },
        { event: 'Progress', chunkLength: -1 },
        { event: 'Exploded' },
        null,
        { event: 'Progress', chunkLength: 200 },
        { event: 'Finished' },
      ]) host.fire('updater:progress', payload);
      return null;
    });
    host.shellHandlers.set('updater.install', () => null);
    const handle = await checkUpdate();
    expect(handle).toMatchObject({ version: '0.4.2', currentVersion: '0.4.1', date: null, body: 'Notes' });
    const seen: UpdaterProgress[] = [];
    await handle!.download((event) => seen.push(event));
    expect(listeningAtStart).toBe(true);
    expect(seen).toEqual([
      { event: 'Started', contentLength: 300 },
      { event: 'Progress', chunkLength: 100 },
      { event: 'Progress', chunkLength: 200 },
      { event: 'Finished' },
    ]);
    expect(host.listening.has('updater:progress')).toBe(false);
    await handle!.install();
    expect(host.ops).toEqual(['updater.check', 'updater.download', 'updater.install']);
  });

  it('stops listening when the download fails, and passes the shell\'s text on', async () => {
    const host = new FakeHost('main');
    host.shellHandlers.set('updater.check', () => ({ version: '0.4.2', currentVersion: '0.4.1', date: '2026-10-20T09:00:00Z', body: '' }));
    host.shellHandlers.set('updater.download', () => {
      throw new Error('network error: Connection terminated unexpectedly');
    });
    const handle = await checkUpdate();
    await expect(handle!.download(() => undefined)).rejects.toThrow('network error: Connection terminated unexpectedly');
    expect(host.listening.has('updater:progress')).toBe(false);
  });

  it.each([
    ['null', null, null],
    ['a release without a version', { currentVersion: '0.4.1' }, 'The updater answered without a version.'],
  ])('a check answering %s', async (_name, reply, failure) => {
    const host = new FakeHost('main');
    host.shellHandlers.set('updater.check', () => reply);
    if (failure) await expect(checkUpdate()).rejects.toThrow(failure);
    else await expect(checkUpdate()).resolves.toBeNull();
  });

  it('reads the app version', async () => {
    const host = new FakeHost('main');
    host.shellHandlers.set('app.version', () => '0.4.1');
    await expect(shellAppVersion()).resolves.toBe('0.4.1');
    host.shellHandlers.set('app.version', () => '');
    await expect(shellAppVersion()).rejects.toThrow();
  });
});
