// Cached app icons reach the page through the local-file route, and nothing else does: the page
// asks for the icon folder and a key through the commands, a PNG is put where the folder says,
// and the route answers it as image/png; any other path answers 404.
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, readFileSync, symlinkSync, writeFileSync, ftruncateSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { withApp } from '../harness.js';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);

// A 1 x 1 PNG.
const png = Buffer.from(
  '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360f8cff00000040101005e4d8d0b0000000049454e44ae426082',
  'hex',
);

// What an <img> of the page would get for a file path: the route's answer, fetched by the page.
const fetchLocal = (page, token, path) =>
  inPage(page, async ({ path, token }) => {
    // The form the web side's local-file address takes under the test host.
    const address = `/local-file?${new URLSearchParams({ path, token })}`;
    const answer = await fetch(address);
    return { status: answer.status, type: answer.headers.get('content-type'), bytes: [...new Uint8Array(await answer.arrayBuffer())] };
  }, { path, token });

test('the local-file route serves a cached icon and refuses every other path', async (t) => {
  await withApp(t, async ({ host, pages }) => {
    const main = pages.get('main');
    const dir = await inPage(main, () => window.__e2e.invoke('get_app_icons_dir_local', {}));
    assert.equal(dir.ok, true, dir.error);
    const key = await inPage(main, () => window.__e2e.invoke('get_app_icon_key_local', { userId: null, appName: 'abc', exePath: null }));
    assert.deepEqual(key, { ok: true, value: 'ef09e0f4895a251d' });

    const icons = dir.value;
    writeFileSync(join(icons, `${key.value}.png`), png);
    const served = await fetchLocal(main, host.token, `${icons}/${key.value}.png`);
    assert.equal(served.status, 200);
    assert.equal(served.type, 'image/png');
    assert.deepEqual(Buffer.from(served.bytes), png);

    const outside = join(host.base, 'outside');
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, 'secret.png'), png);
    symlinkSync(join(outside, 'secret.png'), join(icons, 'dead.png'));
    writeFileSync(join(icons, 'notes.png'), png);
    writeFileSync(join(dirname(icons), 'cafe.png'), png);
    const refused = [
      ['"../" out of the folder', `${icons}/../data.db`],
      ['"../" back into it', `${icons}/../app_icons/${key.value}.png`],
      ['a key-named file beside the folder', `${dirname(icons)}/cafe.png`],
      ['a symlink leading out', `${icons}/dead.png`],
      ['a name that is no key', `${icons}/notes.png`],
      ['a file outside by its own path', join(outside, 'secret.png')],
      ['no path', ''],
    ];
    for (const [name, path] of refused) {
      const answer = await fetchLocal(main, host.token, path);
      assert.equal(answer.status, 404, name);
      assert.equal(answer.bytes.length, 0, name);
    }
  });
});

// The host's peak resident memory so far, in kB.
const peakKb = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

test('a FIFO or a huge file under an icon name answers 404 at once and the app keeps answering', async (t) => {
  await withApp(t, async ({ host, pages }) => {
    const main = pages.get('main');
    const dir = await inPage(main, () => window.__e2e.invoke('get_app_icons_dir_local', {}));
    assert.equal(dir.ok, true, dir.error);
    const icons = dir.value;
    // A FIFO no one writes to: a plain open of it waits for a writer, forever.
    execFileSync('mkfifo', [join(icons, 'f1f0.png')]);
    // A sparse 1 GiB file: takes no disk, but reading it whole takes a gigabyte of memory.
    const fd = openSync(join(icons, 'b16.png'), 'w');
    ftruncateSync(fd, 1024 * 1024 * 1024);
    closeSync(fd);
    writeFileSync(join(icons, 'abc.png'), png);

    const before = peakKb(host.pid);
    for (const name of ['f1f0.png', 'b16.png']) {
      const started = Date.now();
      const answer = await fetchLocal(main, host.token, `${icons}/${name}`);
      assert.equal(answer.status, 404, name);
      assert.equal(answer.bytes.length, 0, name);
      assert.ok(Date.now() - started < 5000, `${name} answered after ${Date.now() - started} ms`);
    }
    // The route and the commands still answer, as does every other page.
    const served = await fetchLocal(main, host.token, `${icons}/abc.png`);
    assert.equal(served.status, 200);
    for (const page of pages.values()) {
      const dirAgain = await inPage(page, () => window.__e2e.invoke('get_app_icons_dir_local', {}));
      assert.deepEqual(dirAgain, dir);
    }
    const grown = peakKb(host.pid) - before;
    assert.ok(grown < 64 * 1024, `peak memory grew by ${grown} kB`);
  });
});
