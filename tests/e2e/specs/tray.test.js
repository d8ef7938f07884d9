import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import { DEADLINE_MS, withApp } from '../harness.js';

// The main window pushes its own (empty) tray model and shortcut wish as it starts; the page's
// pushes below come after that has settled.
const routingSettled = (page) => page.locator('.startup-root[data-gate="resolved"]').waitFor();

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const eventsNamed = (page, name) =>
  inPage(page, (n) => window.__e2e.events.filter((e) => e.event === n).map((e) => e.payload), name);
const waitForEvents = (page, name, count, timeout = DEADLINE_MS) =>
  page.waitForFunction(([n, c]) => window.__e2e.events.filter((e) => e.event === n).length >= c, [name, count],
    { timeout });
const shown = (dump) => dump.items.map((item) => (item.separator ? '-' : item.text));
const fixed = ['Open Zendaro', 'Open dashboard', 'Show widget', '-', 'Quit Zendaro'];

test('the model the web side pushes is the tray menu, and its clicks reach the main window', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await routingSettled(main);
    for (const name of ['tracking:request-toggle', 'tracking:request-project-switch', 'tray:open-dashboard']) {
      await inPage(main, (n) => window.__e2e.listen(n), name);
    }
    assert.deepEqual(shown(await control.op('tray.dump')), fixed);

    const model = {
      trackingReady: true, isTracking: true, onBreak: false, activeProjectName: 'Deep work',
      projects: [{ id: 'p1', name: 'Writing' }, { id: 'p2', name: 'R&D' }, { id: 'bad id', name: 'never shown' }],
    };
    assert.deepEqual(await inPage(main, (m) => window.__e2e.invoke('set_tray_quick_actions', { model: m }), model),
      { ok: true, value: null });
    assert.deepEqual(shown(await control.op('tray.dump')),
      ['Stop tracking · Deep work', '-', 'Switch to', 'Writing', 'R&&D', '-', ...fixed]);

    await control.op('tray.click', { item: 'tray_project_slot_1' });
    await control.op('tray.click', { item: 'tray_toggle_tracking' });
    await control.op('tray.click', { item: 'tray_dashboard' });
    await waitForEvents(main, 'tray:open-dashboard', 1);
    assert.deepEqual(await eventsNamed(main, 'tracking:request-project-switch'), [{ projectId: 'p2', source: 'tray' }]);
    assert.deepEqual(await eventsNamed(main, 'tracking:request-toggle'), [{ source: 'tray' }]);

    const onBreak = { ...model, onBreak: true };
    await inPage(main, (m) => window.__e2e.invoke('set_tray_quick_actions', { model: m }), onBreak);
    const dump = await control.op('tray.dump');
    assert.deepEqual(dump.items[0], { id: 'tray_toggle_tracking', text: 'Stop tracking · On a break', enabled: false });
    await assert.rejects(control.op('tray.click', { item: 'tray_toggle_tracking' }), /cannot be clicked/);

    await inPage(main, (m) => window.__e2e.invoke('set_tray_quick_actions', { model: m }),
      { ...model, trackingReady: false });
    assert.deepEqual(shown(await control.op('tray.dump')), fixed);

    const malformed = await inPage(main, () => window.__e2e.invoke('set_tray_quick_actions', { model: { trackingReady: true } }));
    assert.equal(malformed.ok, false);
    assert.match(malformed.error, /^invalid args `model` for command `set_tray_quick_actions`: /);
  });
});

test('the shortcut sends the toggle request, and a taken combination shows in its status', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await routingSettled(main);
    await inPage(main, () => window.__e2e.listen('quick-actions:shortcut-status'));
    await inPage(main, () => window.__e2e.listen('tracking:request-toggle'));

    await control.op('shortcut.failNextRegistration', { error: 'held by another program' });
    const failed = { wanted: true, registered: false, acceleratorLabel: 'Ctrl+Alt+Shift+L', error: 'held by another program' };
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('set_global_shortcut_enabled', { enabled: true })),
      { ok: true, value: failed });
    await waitForEvents(main, 'quick-actions:shortcut-status', 1);
    assert.deepEqual(await eventsNamed(main, 'quick-actions:shortcut-status'), [failed]);
    assert.deepEqual(await control.op('shortcut.press'), { delivered: false });

    // Asking for the status again retries the registration.
    const ok = { ...failed, registered: true, error: null };
    assert.deepEqual(await inPage(main, () => window.__e2e.invoke('get_global_shortcut_status')), { ok: true, value: ok });
    await waitForEvents(main, 'quick-actions:shortcut-status', 2);
    assert.deepEqual((await eventsNamed(main, 'quick-actions:shortcut-status'))[1], ok);

    assert.deepEqual(await control.op('shortcut.press'), { delivered: true });
    await waitForEvents(main, 'tracking:request-toggle', 1);
    // The clock stands still: a second press inside 600 ms is the same press.
    await control.op('shortcut.press');
    await control.op('clock.advance', { ms: 600 });
    await control.op('shortcut.press');
    await waitForEvents(main, 'tracking:request-toggle', 2);
    assert.deepEqual(await eventsNamed(main, 'tracking:request-toggle'), [{ source: 'shortcut' }, { source: 'shortcut' }]);
  });
});

test('Quit tells every window "app-closing" and the host ends with 0 once 800 ms have passed', async (t) => {
  await withApp(t, async ({ host, control, pages }) => {
    const main = pages.get('main');
    await routingSettled(main);
    await inPage(main, () => window.__e2e.listen('app-closing'));
    let ended = null;
    host.exited.then((outcome) => { ended = outcome; });

    await control.op('tray.click', { item: 'tray_quit' });
    await control.op('tray.click', { item: 'tray_quit' });
    await waitForEvents(main, 'app-closing', 1);
    await control.op('clock.advance', { ms: 799 });
    await sleep(300);
    assert.equal(ended, null, 'the main window still has time to save');

    control.op('clock.advance', { ms: 1 }).catch(() => {});
    const outcome = await host.exited;
    assert.deepEqual(outcome, { code: 0, signal: null });
    assert.deepEqual(await eventsNamed(main, 'app-closing'), [null]);
  });
});
