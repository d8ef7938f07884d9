// Cached app icons reach the page through the local-file route, and nothing else does: the page
// asks for the icon folder and a key through the commands, a PNG is put where the folder says,
// and the route answers it as image/png; any other path answers 404.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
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
