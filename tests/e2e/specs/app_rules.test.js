import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE_MS, connectControl, startHost, tempHome } from '../harness.js';

// The page's side of one window over the host's own transport.
async function connectPage(host, label = 'main') {
  const socket = new WebSocket(`ws://127.0.0.1:${host.port}/ipc?label=${label}&token=${host.token}`);
  const replies = new Map();
  socket.addEventListener('message', (m) => {
    const message = JSON.parse(m.data);
    if (message.kind === 'reply') replies.set(message.id, message);
  });
  await new Promise((done, failed) => {
    socket.addEventListener('open', done, { once: true });
    socket.addEventListener('error', () => failed(new Error('ipc socket refused')), { once: true });
  });
  let nextId = 1;
  const ask = async (message) => {
    const id = nextId++;
    socket.send(JSON.stringify({ ...message, id }));
    for (const deadline = Date.now() + DEADLINE_MS; Date.now() < deadline;) {
      if (replies.has(id)) return replies.get(id);
      await new Promise((r) => setTimeout(r, 10));
    }
    throw new Error(`no reply to ${JSON.stringify(message)}`);
  };
  return {
    invoke: (cmd, args) => ask({ kind: 'invoke', cmd, args }),
    shell: (op, fields) => ask({ kind: 'shell', op, ...fields }),
    close: () => socket.close(),
  };
}

const picker = {
  title: 'Choose an app',
  filters: [{ name: 'Applications', mimeTypes: ['application/x-desktop'] }, { name: 'All files', extensions: ['*'] }],
  defaultPath: '/usr/share/applications',
};

test('an app picked as its launcher becomes a rule that outlives a restart', async () => {
  const home = tempHome();
  const bin = join(home.base, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'sketchpad'), '#!/bin/sh\n');
  chmodSync(join(bin, 'sketchpad'), 0o755);
  const launcher = join(home.base, 'sketchpad.desktop');
  writeFileSync(launcher, '[Desktop Entry]\nType=Application\nName=Sketchpad\nExec=sketchpad --new %U\n');
  const orphan = join(home.base, 'orphan.desktop');
  writeFileSync(orphan, '[Desktop Entry]\nType=Application\nName=Orphan\nExec=not-installed %f\n');
  const env = { PATH: `${bin}:${process.env.PATH}` };
  let host = await startHost({ home, env });
  try {
    let control = await connectControl(host);
    let page = await connectPage(host);
    for (const answer of [launcher, orphan, '']) await control.op('dialogs.queue', { answer });
    const picked = await page.shell('dialog.open', picker);
    assert.deepEqual(picked, { kind: 'reply', id: picked.id, ok: true, value: realpathSync(join(bin, 'sketchpad')) });
    assert.deepEqual(await page.shell('dialog.open', picker), { kind: 'reply', id: 2, ok: false, error: 'Unable to choose an app.' });
    assert.equal((await page.shell('dialog.open', picker)).value, null, 'an empty answer cancels');

    const made = await page.invoke('upsert_app_rule_local', { userId: null, id: null, appName: 'Sketchpad', exePath: picked.value, triggerEnabled: true });
    assert.equal(made.ok, true, made.error);
    assert.equal((await page.invoke('set_app_rule_project_local', { userId: null, id: made.value.id, projectId: 'p-1' })).value, true);
    page.close();
    control.close();
    await host.stop();

    host = await startHost({ home, env });
    control = await connectControl(host);
    page = await connectPage(host);
    const listed = await page.invoke('get_app_rules_local', { userId: null });
    assert.deepEqual(listed.value, [{ ...made.value, project_id: 'p-1' }]);
    page.close();
    control.close();
  } finally {
    await host.stop();
    rmSync(home.base, { recursive: true, force: true });
  }
});
