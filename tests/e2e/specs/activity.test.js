import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withApp } from '../harness.js';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const eventsNamed = (page, name) =>
  inPage(page, (n) => window.__e2e.events.filter((e) => e.event === n).map((e) => e.payload), name);
const waitForEvents = (page, name, count, timeout) =>
  page.waitForFunction(([n, c]) => window.__e2e.events.filter((e) => e.event === n).length >= c, [name, count],
    { timeout });

test('scripted input reaches the main and dashboard pages as system-activity with its instant', async (t) => {
  await withApp(t, async ({ control, pages, open }) => {
    const main = pages.get('main');
    const dashboard = await open('dashboard', 'index.html?view=dashboard');
    for (const page of [main, dashboard]) await inPage(page, () => window.__e2e.listen('system-activity'));
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('start_activity_monitoring')), { ok: true, value: null });

    const { at } = await control.op('input.set', { idleMs: 400 });
    for (const page of [main, dashboard]) {
      // The sampler reads once a second.
      await waitForEvents(page, 'system-activity', 1, 5000);
      const [instant] = await eventsNamed(page, 'system-activity');
      assert.equal(typeof instant, 'number');
      assert.ok(instant >= at && instant - at < 50, `instant ${instant}, scripted ${at}`);
      // The instant is on the page's own clock.
      const pageNow = await inPage(page, () => Date.now());
      assert.ok(pageNow >= instant && pageNow - instant < 5000, `page ${pageNow}, instant ${instant}`);
    }
    assert.equal((await inPage(main, () => window.__e2e.invoke('get_last_activity_time'))).value,
      (await eventsNamed(main, 'system-activity'))[0]);

    // Typing on: a new instant every round.
    await control.op('input.set', { hold: true });
    await waitForEvents(main, 'system-activity', 3, 5000);
    const held = await eventsNamed(main, 'system-activity');
    assert.ok(held[2] - held[1] >= 500, `rounds ${held}`);

    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('stop_activity_monitoring')), { ok: true, value: null });
    await control.op('input.set', { available: false });
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('start_activity_monitoring')),
      { ok: false, error: 'System idle time is not available in this desktop session' });
  });
});

test('the page reads the window the test puts in front', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const probe = () => inPage(main, () => window.__e2e.invoke('get_active_app_window'));
    assert.deepEqual(await probe(), { ok: true, value: null });
    const window = { app_name: 'Firefox', window_title: 'Quarterly report', exe_path: '/usr/lib/firefox/firefox' };
    await control.op('frontmost.set', { window });
    assert.deepEqual(await probe(), { ok: true, value: window });
    await control.op('frontmost.set', { window: { app_name: 'xterm', window_title: '', exe_path: null } });
    assert.deepEqual(await probe(), { ok: true, value: { app_name: 'xterm', window_title: '', exe_path: null } });
    await control.op('frontmost.set', { window: null });
    assert.deepEqual(await probe(), { ok: true, value: null });
  });
});
