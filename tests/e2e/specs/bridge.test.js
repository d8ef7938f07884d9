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
    const script = /src="\.\/(assets\/[^"]+\.js)"/.exec(html)[1];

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
    await main.locator('.startup-root[data-gate="resolved"]').waitFor();
    const before = (await control.op('windows.dump')).find((w) => w.label === 'main');
    await inPage(main, () => window.__e2e.listen('app:hidden'));
    await control.op('window.closeRequest', { label: 'main' });
    await waitForEvent(main, 'app:hidden');
    assert.deepEqual(await inPage(main, () => window.__e2e.events), [{ event: 'app:hidden', payload: null }]);
    const state = (await control.op('windows.dump')).find((w) => w.label === 'main');
    assert.equal(state.visible, false);
    // Hidden, not closed: the window keeps the size it had.
    assert.deepEqual(state.size, before.size);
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

// Hostile messages as a page script could send them, raw on the host's sockets: nesting at the
// limit passes, one level past it is refused while parsing, and size past the cap is refused
// (or, past twice the cap, the socket is closed). After each one the host serves the next request.
// A message of exactly the cap is served; the native bridge tests cover that, as 32 MiB parses slowly here.
test('hostile bridge and control messages are answered or dropped, and the host keeps serving', async () => {
  const tooDeep = 'Bridge messages must not nest deeper than 64 levels';
  const tooLarge = 'Bridge messages must not be larger than 32 MiB';
  const cap = 32 * 1024 * 1024;
  const arrays = (n) => `${'['.repeat(n)}1${']'.repeat(n)}`;
  const objects = (n) => `${'{"a":'.repeat(n)}1${'}'.repeat(n)}`;
  // The message object is level 1: args holding n containers nests 2 + n, a payload or an id 1 + n.
  const invoke = (id, inner) => `{"kind":"invoke","id":${id},"cmd":"get_text_scale_factor","args":{"a":${inner}}}`;
  const emit = (inner) => `{"kind":"emit","event":"probe:deep","target":"main","payload":${inner}}`;
  const padded = (id, size) => {
    const head = `{"kind":"invoke","id":${id},"cmd":"get_text_scale_factor","args":{"pad":"`;
    const tail = '"}}';
    return head + 'x'.repeat(size - head.length - tail.length) + tail;
  };

  const host = await startHost();
  const open = async (path) => {
    const socket = new WebSocket(`ws://127.0.0.1:${host.port}${path}${path.includes('?') ? '&' : '?'}token=${host.token}`);
    const received = [];
    const closed = new Promise((done) => socket.addEventListener('close', (e) => done(e.code), { once: true }));
    socket.addEventListener('message', (m) => received.push(JSON.parse(m.data)));
    await new Promise((done, failed) => {
      socket.addEventListener('open', done, { once: true });
      socket.addEventListener('error', () => failed(new Error(`${path} refused`)), { once: true });
    });
    return { socket, received, closed };
  };
  const until = async (found, what) => {
    for (const deadline = Date.now() + DEADLINE_MS; Date.now() < deadline;) {
      const hit = found();
      if (hit) return hit;
      await new Promise((r) => setTimeout(r, 5));
    }
    throw new Error(`no ${what}`);
  };
  try {
    let ipc = await open('/ipc?label=main');
    ipc.socket.send(JSON.stringify({ kind: 'listen', event: 'probe:deep' }));
    let nextAsk = 1000;
    // A plain request on the same socket: its reply comes after everything sent before it.
    const served = async (conn) => {
      const id = nextAsk++;
      conn.socket.send(JSON.stringify({ kind: 'invoke', id, cmd: 'get_text_scale_factor', args: {} }));
      const reply = await until(() => conn.received.find((m) => m.kind === 'reply' && m.id === id), `reply ${id}`);
      assert.deepEqual(reply, { kind: 'reply', id, ok: true, value: 1 });
    };
    await served(ipc);

    const ipcCases = [
      { name: 'args at the limit', text: invoke(1, arrays(62)), reply: { kind: 'reply', id: 1, ok: true, value: 1 } },
      { name: 'args objects at the limit', text: invoke(2, objects(62)), reply: { kind: 'reply', id: 2, ok: true, value: 1 } },
      { name: 'args one past', text: invoke(3, arrays(63)), reply: { kind: 'reply', id: 3, ok: false, error: tooDeep } },
      { name: 'args objects one past', text: invoke(4, objects(63)), reply: { kind: 'reply', id: 4, ok: false, error: tooDeep } },
      { name: 'args 100,000 deep', text: invoke(5, arrays(100000)), reply: { kind: 'reply', id: 5, ok: false, error: tooDeep } },
      { name: 'id after the deep part', text: `{"kind":"invoke","cmd":"get_text_scale_factor","args":${objects(200)},"id":6}`,
        reply: { kind: 'reply', id: 6, ok: false, error: tooDeep } },
      { name: 'deep id', text: `{"kind":"invoke","id":${arrays(70)},"cmd":"get_text_scale_factor"}` },
      { name: 'emit payload at the limit', text: emit(arrays(63)), event: true },
      { name: 'emit payload one past', text: emit(arrays(64)) },
      { name: 'emit payload 100,000 deep', text: emit(objects(100000)) },
      { name: 'one byte past the cap', text: padded(8, cap + 1), reply: { kind: 'reply', id: 8, ok: false, error: tooLarge } },
    ];
    for (const c of ipcCases) {
      ipc.received.length = 0;
      ipc.socket.send(c.text);
      await served(ipc);
      const replies = ipc.received.filter((m) => m.kind === 'reply' && m.id < 1000);
      assert.deepEqual(replies, c.reply ? [c.reply] : [], c.name);
      const events = ipc.received.filter((m) => m.kind === 'event' && m.event === 'probe:deep');
      assert.equal(events.length, c.event ? 1 : 0, c.name);
      if (c.event) assert.equal(JSON.stringify(events[0].payload), arrays(63), c.name);
    }

    // Past twice the cap the socket itself is closed (1009, which the client may see as 1006 while
    // its frame is still going out) before the message is held whole; a new connection is served.
    ipc.socket.send(padded(9, 2 * cap + 1));
    assert.ok([1006, 1009].includes(await ipc.closed));
    ipc = await open('/ipc?label=main');
    await served(ipc);

    const control = await open('/control');
    let nextControl = 1;
    const controlServed = async () => {
      const id = `ask-${nextControl++}`;
      control.socket.send(JSON.stringify({ id, op: 'windows.dump', args: {} }));
      const reply = await until(() => control.received.find((m) => m.id === id), `control reply ${id}`);
      assert.equal(reply.ok, true);
    };
    const controlCases = [
      { name: 'object id at the limit', text: `{"id":${objects(63)}}`,
        reply: { id: JSON.parse(objects(63)), ok: false, error: 'a request needs an op' } },
      { name: 'deep args, text id', text: `{"id":"c2","op":"events.emit","args":${objects(64)}}`,
        reply: { id: 'c2', ok: false, error: tooDeep } },
      { name: 'id one past', text: `{"op":"events.emit","id":${objects(64)}}`, reply: { id: null, ok: false, error: tooDeep } },
      { name: 'id 100,000 deep', text: `{"op":"events.emit","id":${arrays(100000)}}`, reply: { id: null, ok: false, error: tooDeep } },
      { name: 'past the cap, id first', text: `{"id":"c5","op":"${'x'.repeat(cap)}"}`, reply: { id: 'c5', ok: false, error: tooLarge } },
    ];
    for (const c of controlCases) {
      control.received.length = 0;
      control.socket.send(c.text);
      await controlServed();
      const answers = control.received.filter((m) => !String(m.id).startsWith('ask-') && m.kind === undefined);
      assert.deepEqual(answers, [c.reply], c.name);
    }
    // The page side still serves too.
    await served(ipc);
    assert.match(host.stderr, /\[COMMAND\] refused a bridge message from main: Bridge messages must not nest deeper/);
    assert.match(host.stderr, /\[control\] refused a control message: Bridge messages must not be larger than 32 MiB/);
    control.socket.close();
    ipc.socket.close();
    // Still running: nothing above ended it.
    assert.doesNotThrow(() => process.kill(host.pid, 0));
  } finally {
    await host.stop();
  }
});
