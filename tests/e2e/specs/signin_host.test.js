import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { test } from 'node:test';
import { DEADLINE_MS, connectControl, startHost } from '../harness.js';

// A loopback port held by a server of the test's own; release() frees it again.
const holdPort = () => new Promise((done) => {
  const server = createServer();
  server.listen(0, '127.0.0.1', () => done({
    port: server.address().port,
    release: () => new Promise((closed) => server.close(closed)),
  }));
});

// A raw bridge connection under a window label, as the window's page would open it.
async function connect(host, label) {
  const socket = new WebSocket(`ws://127.0.0.1:${host.port}/ipc?label=${label}&token=${host.token}`);
  const received = [];
  socket.addEventListener('message', (m) => received.push(JSON.parse(m.data)));
  await new Promise((done) => socket.addEventListener('open', done, { once: true }));
  let nextId = 1;
  const until = async (found) => {
    for (const deadline = Date.now() + DEADLINE_MS; Date.now() < deadline;) {
      const hit = found();
      if (hit) return hit;
      await new Promise((r) => setTimeout(r, 5));
    }
    throw new Error(`${label}: nothing came`);
  };
  const reply = async (message) => {
    const id = nextId++;
    socket.send(JSON.stringify({ ...message, id }));
    return until(() => received.find((m) => m.kind === 'reply' && m.id === id));
  };
  return {
    socket,
    listen: (event) => socket.send(JSON.stringify({ kind: 'listen', event })),
    shell: (op, args) => reply({ kind: 'shell', op, ...args }),
    invoke: (cmd, args = {}) => reply({ kind: 'invoke', cmd, args }),
    events: (name) => received.filter((m) => m.kind === 'event' && m.event === name).map((m) => m.payload),
    waitEvent: (name) => until(() => received.find((m) => m.kind === 'event' && m.event === name)?.payload),
  };
}

test('the sign-in listener answers the browser and tells only the window that started it', async () => {
  const host = await startHost();
  const busy = await holdPort();
  const spare = await holdPort();
  await spare.release();
  let control;
  const sockets = [];
  try {
    control = await connectControl(host);
    const main = await connect(host, 'main');
    const dashboard = await connect(host, 'dashboard');
    sockets.push(main.socket, dashboard.socket);
    for (const page of [main, dashboard]) page.listen('oauth:redirect');

    const page = '<!doctype html><title>Zendaro</title><h1>You’re in.</h1>';
    const started = await main.shell('oauth.listen', { ports: [busy.port, spare.port], body: page });
    assert.deepEqual(started, { kind: 'reply', id: started.id, ok: true, value: { port: spare.port } });

    const icon = await fetch(`http://127.0.0.1:${spare.port}/favicon.ico`);
    assert.equal(icon.status, 404);
    await icon.arrayBuffer();
    const landing = await fetch(`http://127.0.0.1:${spare.port}/?code=e2e-code&state=s1`);
    assert.equal(landing.status, 200);
    assert.equal(landing.headers.get('cache-control'), 'no-store');
    assert.equal(landing.headers.get('referrer-policy'), 'no-referrer');
    assert.equal(await landing.text(), page);

    assert.deepEqual(await main.waitEvent('oauth:redirect'),
      { port: spare.port, url: `http://localhost:${spare.port}/?code=e2e-code&state=s1` });
    // A round trip on the dashboard's own socket: anything sent to it would have come first.
    await dashboard.invoke('get_text_scale_factor');
    assert.deepEqual(dashboard.events('oauth:redirect'), []);
    assert.equal(main.events('oauth:redirect').length, 1, 'the icon request is no redirect');

    assert.equal((await main.shell('oauth.cancel', { port: spare.port })).ok, true);
    await assert.rejects(fetch(`http://127.0.0.1:${spare.port}/?code=late`));
    assert.doesNotMatch(host.stdout + host.stderr, /e2e-code|localhost:/);
  } finally {
    for (const socket of sockets) socket.close();
    control?.close();
    await busy.release();
    await host.stop();
  }
});

test('the control ops seed the keychain, read the browser and move the focus', async () => {
  const host = await startHost();
  let control;
  const sockets = [];
  try {
    control = await connectControl(host);
    const main = await connect(host, 'main');
    const dashboard = await connect(host, 'dashboard');
    sockets.push(main.socket, dashboard.socket);

    assert.equal(await control.op('keychain.get'), null);
    await control.op('keychain.set', { token: 'rt-e2e-1' });
    assert.equal((await main.invoke('session_load')).value, 'rt-e2e-1');
    const refused = await dashboard.invoke('session_load');
    assert.equal(refused.ok, false);
    assert.equal(refused.error, 'session_load is only available to the main window');
    assert.equal((await main.invoke('session_store', { refreshToken: 'rt-e2e-2' })).ok, true);
    assert.equal(await control.op('keychain.get'), 'rt-e2e-2');

    assert.equal((await main.shell('url.open', { url: 'https://auth.example/authorize?provider=google' })).ok, true);
    assert.equal((await main.shell('url.open', { url: 'data:text/html,x' })).ok, false);
    assert.deepEqual(await control.op('opener.list'), ['https://auth.example/authorize?provider=google']);

    main.listen('window:focus-changed');
    dashboard.listen('window:focus-changed');
    await main.invoke('get_text_scale_factor');
    await control.op('window.focus', { label: 'main', focused: false });
    assert.deepEqual(await main.waitEvent('window:focus-changed'), { focused: false });
    await dashboard.invoke('get_text_scale_factor');
    assert.deepEqual(dashboard.events('window:focus-changed'), []);
    await assert.rejects(control.op('window.focus', { label: 'nowhere', focused: true }), /Not found: window 'nowhere'/);
  } finally {
    for (const socket of sockets) socket.close();
    control?.close();
    await host.stop();
  }
});
