import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE_MS, appShownItsWindow, connectControl, root, startHost, withApp } from '../harness.js';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const waitForEvent = (page, event, timeout = DEADLINE_MS) =>
  page.waitForFunction((name) => window.__e2e.events.find((e) => e.event === name), event, { timeout });

const socketOpens = (url, options) => new Promise((done) => {
  const socket = new WebSocket(url, options);
  socket.addEventListener('open', () => { socket.close(); done(true); });
  socket.addEventListener('error', () => done(false));
});

test('every request needs the token or, for the page\'s own requests, the cookie its document set', async () => {
  const host = await startHost();
  try {
    const document = await fetch(`${host.url}/?token=${host.token}`);
    assert.equal(document.status, 200);
    assert.equal(document.headers.get('content-type'), 'text/html; charset=utf-8');
    const html = await document.text();
    assert.equal(html, readFileSync(join(root, 'ui', 'dist', 'index.html'), 'utf8'));
    const [setCookie] = document.headers.getSetCookie();
    const [pair, ...attributes] = setCookie.split(';').map((part) => part.trim());
    assert.deepEqual(attributes.sort(), ['HttpOnly', 'Path=/', 'SameSite=Strict']);
    assert.ok(!pair.includes(host.token), 'the cookie is not the token');
    const wrongPair = `${pair.split('=')[0]}=${'0'.repeat(pair.split('=')[1].length)}`;
    const script = /src="\.\/(assets\/index-[^"]+\.js)"/.exec(html)[1];

    const cases = [
      { name: 'no token', path: '/', status: 401 },
      { name: 'a wrong token', path: `/?token=${host.token.slice(1)}x`, status: 401 },
      { name: 'the token as a header', path: '/index.html', headers: { 'X-Zendaro-Token': host.token }, status: 200 },
      { name: 'an asset with the cookie', path: `/${script}`, headers: { Cookie: pair }, status: 200 },
      { name: 'an asset with a wrong cookie', path: `/${script}`, headers: { Cookie: wrongPair }, status: 401 },
      { name: 'an asset with the token as cookie', path: `/${script}`, headers: { Cookie: `${pair.split('=')[0]}=${host.token}` }, status: 401 },
      { name: 'the cookie on /control', path: '/control', headers: { Cookie: pair }, status: 401 },
      { name: 'the cookie on /ipc without a label', path: '/ipc', headers: { Cookie: pair }, status: 400 },
    ];
    for (const { name, path, headers, status } of cases) {
      const answer = await fetch(`${host.url}${path}`, { headers });
      assert.equal(answer.status, status, name);
      // An answer that refuses sets no cookie.
      if (status !== 200) assert.deepEqual(answer.headers.getSetCookie(), [], name);
      await answer.arrayBuffer();
    }

    for (const path of ['/ipc?label=main', '/control']) {
      assert.equal(await socketOpens(`ws://127.0.0.1:${host.port}${path}`), false, `${path} opened without the token`);
    }
    const control = await connectControl(host);
    assert.deepEqual((await control.op('windows.dump')).map((w) => w.label), ['main']);
    control.close();
  } finally {
    await host.stop();
  }
});

test('in the page, the cookie opens /ipc and not /control', async (t) => {
  await withApp(t, async ({ host, pages }) => {
    const main = pages.get('main');
    const opens = (path) => inPage(main, (url) => new Promise((done) => {
      const socket = new WebSocket(url);
      socket.onopen = () => { socket.close(); done(true); };
      socket.onerror = () => done(false);
    }), `ws://127.0.0.1:${host.port}${path}`);
    assert.equal(await opens('/ipc?label=main'), true);
    assert.equal(await opens('/control'), false);
    assert.equal(await inPage(main, () => document.cookie), '', 'the page\'s scripts cannot read it');
  });
});

// Raw sockets: two connections of a test beside the page's own, all under "main".
test('connections sharing a label each get its events, and only the asker its reply', async (t) => {
  await withApp(t, async ({ host, control, pages }) => {
    const main = pages.get('main');
    await main.locator('[data-auth-step="door"]').waitFor();
    const connect = async () => {
      const socket = new WebSocket(`ws://127.0.0.1:${host.port}/ipc?label=main&token=${host.token}`);
      const received = [];
      socket.addEventListener('message', (m) => received.push(JSON.parse(m.data)));
      await new Promise((done) => socket.addEventListener('open', done, { once: true }));
      let nextId = 1;
      const ask = async () => {
        const id = nextId++;
        socket.send(JSON.stringify({ kind: 'invoke', id, cmd: 'get_text_scale_factor', args: {} }));
        for (const deadline = Date.now() + DEADLINE_MS; Date.now() < deadline;) {
          if (received.some((m) => m.kind === 'reply' && m.id === id)) return id;
          await new Promise((r) => setImmediate(r));
        }
        throw new Error('no reply');
      };
      return {
        socket, received, ask,
        send: (message) => socket.send(JSON.stringify(message)),
        events: () => received.filter((m) => m.kind === 'event').map((m) => m.payload),
        replies: () => received.filter((m) => m.kind === 'reply').map((m) => m.id),
      };
    };
    const a = await connect();
    const b = await connect();
    for (const c of [a, b]) c.send({ kind: 'listen', event: 'probe:ping' });
    await a.ask();
    await b.ask();
    // Different ids on purpose: a reply that went to both would show in both lists.
    b.received.length = 0;
    a.send({ kind: 'invoke', id: 41, cmd: 'get_text_scale_factor', args: {} });
    await control.op('events.emit', { event: 'probe:ping', target: 'main', payload: 1 });
    const bId = await b.ask();
    await a.ask();
    assert.deepEqual(b.replies(), [bId]);
    assert.ok(a.replies().includes(41));
    assert.deepEqual(a.events(), [1]);
    assert.deepEqual(b.events(), [1]);

    // One connection's unlisten leaves the other's listen in place.
    a.send({ kind: 'unlisten', event: 'probe:ping' });
    a.send({ kind: 'unlisten', event: 'probe:ping' });
    await a.ask();
    await control.op('events.emit', { event: 'probe:ping', target: 'main', payload: 2 });
    await b.ask();
    await a.ask();
    assert.deepEqual(a.events(), [1]);
    assert.deepEqual(b.events(), [1, 2]);

    // The page's own transport is still attached: the app hears an event sent to "main".
    await control.op('events.emit', {
      event: 'theme:changed', target: 'main', payload: { preference: 'dark', origin: 'another-window' },
    });
    await main.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');

    // A connection that goes takes only its own listens with it.
    a.socket.close();
    await new Promise((done) => a.socket.addEventListener('close', done, { once: true }));
    await control.op('events.emit', { event: 'probe:ping', target: 'main', payload: 3 });
    await b.ask();
    assert.deepEqual(b.events(), [1, 2, 3]);
    b.socket.close();
  });
});

test('page invokes answer as the registry does', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('get_text_scale_factor')), { ok: true, value: 1 });
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('no_such_command')),
      { ok: false, error: 'Command no_such_command not found' });
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('append_widget_log', {})), {
      ok: false,
      error: 'invalid args `line` for command `append_widget_log`: command append_widget_log missing required key line',
    });
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('open_screen_capture_settings')), {
      ok: false,
      error: 'This platform has no screen recording permission, so there are no settings to open',
    });
  });
});

test('a window the web side creates opens through window-opened and boots with its own label', async (t) => {
  await withApp(t, async ({ host, control, pages, opened }) => {
    const main = pages.get('main');
    // As the web side does: the main page's own address with another view.
    const url = `${host.url}/?view=dashboard&page=projects&host=ws&token=${host.token}`;
    const created = await inPage(main, (address) => window.__e2e.shell('window.create', {
      label: 'dashboard', url: address, title: 'Zendaro Dashboard',
      width: 1280, height: 820, center: true, visible: false, focus: false,
    }), url);
    assert.deepEqual(created, { ok: true, value: null });
    const notice = await control.waitFor((n) => n.kind === 'window-opened' && n.label === 'dashboard');
    assert.equal(notice.url, url);
    assert.deepEqual(await inPage(main, () => window.__e2e.shell('window.create', {
      label: 'elsewhere', url: 'https://example.com/', title: 'x', width: 10, height: 10,
    })), { ok: false, error: "Windows can only show the app's own pages" });
    await opened();
    const dashboard = pages.get('dashboard');
    assert.equal(await inPage(dashboard, () => document.documentElement.getAttribute('data-window-view')), 'dashboard');
    assert.equal(await inPage(main, () => document.documentElement.getAttribute('data-window-view')), 'main');
    assert.equal(await inPage(dashboard, () => window.__e2e.label), 'dashboard');
    // The label is the connection's: a targeted event reaches the dashboard page.
    await inPage(dashboard, () => window.__e2e.listen('dashboard:navigate'));
    await inPage(main, () => window.__e2e.emit('dashboard:navigate', 'dashboard', 'reports'));
    await waitForEvent(dashboard, 'dashboard:navigate');
    assert.deepEqual(await inPage(dashboard, () => window.__e2e.events), [{ event: 'dashboard:navigate', payload: 'reports' }]);

    const windows = await control.op('windows.dump');
    const state = windows.find((w) => w.label === 'dashboard');
    assert.equal(state.visible, false);
    assert.deepEqual(state.size, { width: 1280, height: 820 });
    assert.equal(state.decorations, true);

    // A window that goes is announced to the pages that hold handles of it.
    await inPage(main, () => window.__e2e.listen('window:destroyed'));
    assert.deepEqual(await inPage(main, () => window.__e2e.shell('window.destroy', { label: 'dashboard' })), { ok: true, value: null });
    await control.waitFor((n) => n.kind === 'window-closed' && n.label === 'dashboard');
    await waitForEvent(main, 'window:destroyed');
    assert.deepEqual((await inPage(main, () => window.__e2e.events)).find((e) => e.event === 'window:destroyed'),
      { event: 'window:destroyed', payload: { label: 'dashboard' } });
  });
});

test('emits reach every listening page, or only the one targeted', async (t) => {
  await withApp(t, async ({ pages, open }) => {
    const main = pages.get('main');
    const mini = await open('mini', 'index.html?view=mini');
    const dashboard = await open('dashboard', 'index.html?view=dashboard');
    for (const page of [main, mini, dashboard]) await inPage(page, () => window.__e2e.listen('theme:changed'));

    await inPage(dashboard, () => window.__e2e.emit('theme:changed', null, { theme: 'dark' }));
    await waitForEvent(main, 'theme:changed');
    await waitForEvent(mini, 'theme:changed');
    await inPage(main, () => window.__e2e.emit('theme:changed', 'mini', { theme: 'light' }));
    await mini.waitForFunction(() => window.__e2e.events.length === 2);
    // A later round trip on each page proves nothing else is still on its way.
    for (const page of [main, dashboard]) await inPage(page, () => window.__e2e.invoke('get_text_scale_factor'));

    const seen = async (page) => (await inPage(page, () => window.__e2e.events)).map((e) => e.payload.theme);
    assert.deepEqual(await seen(mini), ['dark', 'light']);
    assert.deepEqual(await seen(main), ['dark']);
    assert.deepEqual(await seen(dashboard), ['dark']);
  });
});

test('a close request on main hides it and the page hears app:hidden', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await appShownItsWindow(main, 'main');
    await inPage(main, () => window.__e2e.listen('app:hidden'));
    await control.op('window.closeRequest', { label: 'main' });
    await waitForEvent(main, 'app:hidden');
    assert.deepEqual(await inPage(main, () => window.__e2e.events), [{ event: 'app:hidden', payload: null }]);
    const state = (await control.op('windows.dump')).find((w) => w.label === 'main');
    assert.equal(state.visible, false);
    // Hidden, not closed: the window keeps the size the app gave it.
    const sized = (await inPage(main, () => window.__e2e.wire.sent))
      .filter((m) => m.op === 'window.setSize' && m.label === 'main').at(-1);
    assert.deepEqual(state.size, { width: sized.width, height: sized.height });
  });
});

test('native events and control errors', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await inPage(main, () => window.__e2e.listen('system-activity'));
    await control.op('events.emit', { event: 'system-activity', payload: { idle: 3 }, target: 'main' });
    await waitForEvent(main, 'system-activity');
    assert.deepEqual(await control.request('window.closeRequest', { label: 'nope' }),
      { id: 2, ok: false, error: "Not found: window 'nope'" });
    assert.equal((await control.request('tray.click', { item: 'quit' })).ok, false);
    assert.equal((await control.request('no.such')).error, 'Unknown control op no.such');
    await control.op('clock.advance', { ms: 800 });
  });
});

test('app.quit ends the host with status 0', async () => {
  const host = await startHost();
  const control = await connectControl(host);
  assert.deepEqual(await control.request('app.quit'), { id: 1, ok: true, value: null });
  const { code } = await host.exited;
  assert.equal(code, 0);
  await host.stop();
});

test('a store that cannot open ends the start-up with status 1 and the dialog', async () => {
  const host = await startHost({ env: { ZENDARO_TESTHOST_STORE_ERROR: 'file is not a database' } });
  assert.equal(host.exitedEarly, true);
  assert.equal(host.code, 1);
  assert.ok(!host.stdout.includes('✓ Database initialized successfully'));
  assert.match(host.stderr,
    /^Failed to initialize application: Failed to initialize database: Database error: file is not a database\n/);
  assert.ok(host.stderr.includes("[dialog] Zendaro couldn't start: Zendaro couldn't open its database and has to close."));
  assert.ok(!host.stdout.includes('listening on'));
});
