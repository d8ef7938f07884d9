// The web app itself in the test host: its own screens, its own platform adapter and transport.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DEADLINE_MS, withApp } from '../harness.js';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const wire = (page) => inPage(page, () => window.__e2e.wire);
const labelOfWire = (url) => new URL(url).searchParams.get('label');
// The first message the app's own transport sent with all these fields, once there is one.
const sentByApp = (page, fields, timeout = DEADLINE_MS) =>
  page.waitForFunction(
    (f) => window.__e2e.wire.sent.find((m) => Object.entries(f).every(([key, value]) => m[key] === value)),
    fields, { timeout, polling: 50 },
  ).then((found) => found.jsonValue());

function assertClean(problems, label) {
  assert.deepEqual(problems.errors, [], `${label}: errors in the page`);
  assert.deepEqual(problems.unauthorized, [], `${label}: requests answered 401`);
}

// What each view draws once React runs, and how to tell it did.
const views = [
  {
    label: 'main',
    async drawn(page) {
      // Nobody has signed in, so the main window shows the account door.
      await page.locator('[data-auth-step="door"]').waitFor();
      await page.getByRole('button', { name: 'Continue with email' }).waitFor();
    },
  },
  {
    label: 'dashboard',
    async drawn(page) {
      // Nobody has signed in, so the dashboard shows its notice.
      await page.getByRole('heading', { name: 'Sign in to Zendaro' }).waitFor();
    },
  },
  {
    label: 'mini',
    async drawn(page) {
      // Signed out, the widget draws nothing; its page still mounts and beats to the main window.
      await page.waitForFunction(() => document.body.classList.contains('is-mini'));
      await sentByApp(page, { kind: 'emit', event: 'widget:alive', target: 'main' });
    },
  },
];

test('the real app boots in each view through its own transport, with no error and no refused request', async (t) => {
  await withApp(t, async ({ pages, open, problemsOf }) => {
    // Signed out, the main window opens neither the widget nor the dashboard by itself.
    const pageOf = {
      main: async () => pages.get('main'),
      mini: () => open('mini', 'index.html?view=mini'),
      dashboard: () => open('dashboard', 'index.html?view=dashboard'),
    };
    for (const view of views) {
      const page = await pageOf[view.label]();
      await view.drawn(page);
      assert.equal(await inPage(page, () => document.documentElement.classList.contains('zendaro-ready')), true);
      const { url } = await wire(page);
      assert.equal(labelOfWire(url), view.label, 'the app connects under its own label');
      assertClean(problemsOf(page), view.label);
    }
  });
});

test('the tray\'s "Open dashboard" makes the app create the window, and its page boots as "dashboard"', async (t) => {
  await withApp(t, async ({ host, control, pages, windowPage, problemsOf }) => {
    const main = pages.get('main');
    await views[0].drawn(main);
    await sentByApp(main, { kind: 'listen', event: 'tray:open-dashboard' });
    await control.op('tray.click', { item: 'tray_dashboard' });

    const create = await sentByApp(main, { kind: 'shell', op: 'window.create', label: 'dashboard' });
    assert.equal(create.visible, false, 'hidden until its page is ready');
    const notice = await control.waitFor((n) => n.kind === 'window-opened' && n.label === 'dashboard');
    const address = new URL(notice.url);
    assert.equal(address.origin, host.url);
    assert.equal(address.searchParams.get('view'), 'dashboard');
    assert.equal(address.searchParams.get('page'), 'dashboard');

    const dashboard = await windowPage('dashboard');
    await views.find((v) => v.label === 'dashboard').drawn(dashboard);
    assert.equal(labelOfWire((await wire(dashboard)).url), 'dashboard');
    // The dashboard page says it is ready; the main window's app then shows the window.
    await sentByApp(dashboard, { kind: 'emit', event: 'dashboard:ready' });
    let state;
    for (const deadline = Date.now() + DEADLINE_MS; Date.now() < deadline;) {
      state = (await control.op('windows.dump')).find((w) => w.label === 'dashboard');
      if (state?.visible) break;
      await main.waitForTimeout(50);
    }
    assert.equal(state.visible, true, 'the main window shows the dashboard once its page is ready');
    assert.deepEqual(state.size, { width: 1280, height: 820 });
    assertClean(problemsOf(main), 'main');
    assertClean(problemsOf(dashboard), 'dashboard');
  });
});

test('a theme change through the app\'s theme service reaches the other window through the bridge', async (t) => {
  await withApp(t, async ({ pages, open }) => {
    const main = pages.get('main');
    await views[0].drawn(main);
    // The dashboard's page is in a browser profile of its own: no shared storage can carry the
    // change, only the bridge. Once its page has pulled its intent, its listens have all arrived.
    await inPage(main, () => window.__e2e.listen('dashboard:intent-pull'));
    const dashboard = await open('dashboard', 'index.html?view=dashboard', { isolated: true });
    await main.waitForFunction(() => window.__e2e.events.some((e) => e.event === 'dashboard:intent-pull'));
    assert.equal(await inPage(dashboard, () => document.documentElement.getAttribute('data-theme')), 'light');

    assert.equal(await inPage(main, () => window.__zendaroTestHost.setThemePreference('dark')), 'dark');
    await dashboard.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
    const { received } = await wire(dashboard);
    const broadcast = received.find((m) => m.kind === 'event' && m.event === 'theme:changed');
    assert.equal(broadcast.payload.preference, 'dark');
    const { sent } = await wire(main);
    assert.deepEqual(sent.find((m) => m.kind === 'emit' && m.event === 'theme:changed').payload, broadcast.payload);
    assert.equal(await inPage(dashboard, () => localStorage.getItem('zendaro-theme')), 'dark');
  });
});
