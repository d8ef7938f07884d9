// The widget channel: main's messages on the widget and their answers back. Coming back after five
// minutes away asks on the widget beside the popup; an auto-start says so there; a widget gone is
// passed over at once, so the popup alone asks; the widget follows the active window's monitor.
// Runs alone: it runs the page clock through minutes of page time, which a busy machine stretches.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, onboardedMain, routedTo, runClock, waitUntil, withApp, installClock, showWidgetFromTray, widgetShots } from '../harness.js';

const ABOVE_BOTTOM = 476;

// An account onboarded elsewhere, signed in on the door, with one project and the given profile
// fields; main then starts again on its tracking screen, with every page of the run on the page
// clock.
async function channelApp(app, { profile = {}, beforeReload } = {}) {
  const { host, control, pages } = app;
  const main = pages.get('main');
  const { profile: me } = await onboardedMain({ host, control }, main, { prefix: 'channel' });
  if (Object.keys(profile).length > 0) await answerIn(main, 'update_user', { id: me.id, request: profile });
  const project = await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  await beforeReload?.(project);
  await installClock(app);
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  return { main, project };
}


// One clock serves every page of the browser context: running it on one page runs them all.
async function runClocks(pages, ms, step = 5_000) {
  for (let left = ms; left > 0; left -= step) {
    await runClock(pages[0], Math.min(step, left));
    await pages[0].waitForTimeout(40);
  }
}

// Runs the page clock one widget beat (5 s) at a time and waits after each for main to hear the
// beat it made: main counts the widget as there only while its beats keep coming, and a clock run
// on ahead of a loaded machine's pages makes it pass the widget over.
const beatsHeard = (main) => main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length);
async function runInBeats(main, pages, ms) {
  for (let left = ms; left > 0; left -= 5_000) {
    const heard = await beatsHeard(main);
    await runClock(pages[0], Math.min(5_000, left));
    await waitUntil(async () => (await beatsHeard(main)) > heard, 'the widget\'s beat heard by main');
  }
}

// Runs the page clock in small steps with real pauses between them until the locator shows: main's
// 2 s wait for the widget's ack must span the real time the pages take to answer.
async function appears(pages, locator, what, ms = 60_000) {
  await waitUntil(async () => {
    if (await locator.isVisible().catch(() => false)) return true;
    await runClock(pages[0], 100);
    await pages[0].waitForTimeout(300);
    return false;
  }, what, ms);
}


// Holds the clock and runs it as appears() does until the locator shows: main's 2 s wait for the
// widget's ack then spans about 6 s of real time, however slowly a loaded machine's pages answer.
// Only after the last click: Playwright's checks before a click wait for frames the held clock stops.
async function appearsHeld(pages, locator, what, ms = 60_000) {
  await pages[0].clock.pauseAt(await pages[0].evaluate(() => Date.now() + 50));
  await appears(pages, locator, what, ms);
  await pages[0].clock.resume();
}

const todayEntries = (main) => answerIn(main, 'get_today_time_entries_local', { userId: null });
const popupCard = (main) => main.getByRole('group', { name: 'Away time' });
// The card showing now; one that was replaced fades out beside it for 200 ms.
const widgetCard = (widget) => widget.locator('.widget-layer:not(.is-leaving) .widget-message');

// Tracks on Writing, leaves main's input alone for 320 s of page time, then moves the mouse there.
async function awayAndBack(main, pages, beforeReturn) {
  await main.getByRole('button', { name: 'Start tracking' }).click();
  await appears(pages, main.getByRole('group', { name: 'Current session' }).getByText('Live session'), 'the live session');
  await main.mouse.move(360, 600);
  // Paused, the pages' time moves only as the case runs it: a slow machine adds no minutes away.
  await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
  await runInBeats(main, pages, 320_000);
  await beforeReturn?.();
  await main.mouse.move(200, 300);
  await main.mouse.move(210, 310);
  await runClock(main, 1_000);
  await main.clock.resume();
}

// Runs main's clock in small steps with real pauses between them until every locator shows: main's
// 2 s wait for the widget's ack must span the real time the pages take to answer.
async function shownAfterReturn(main, locators, what) {
  await waitUntil(async () => {
    const seen = await Promise.all(locators.map((l) => l.isVisible().catch(() => false)));
    if (seen.every(Boolean)) return true;
    // The person stays at the machine: the popup keeps its card up only while they are active.
    await main.mouse.move(200 + Math.round(Math.random() * 20), 300);
    await runClock(main, 100);
    await main.waitForTimeout(300);
    return false;
  }, what);
}

test('back after 320 s away: the widget asks "Away 5m. Keep it or drop it?" beside the popup; its "Drop it" drops the time and the popup\'s card goes', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    await control.op('input.set', { available: false });
    const { main } = await channelApp(app, { profile: { idle_threshold_minutes: 5, prompt_discard_idle: true } });
    const widget = await showWidgetFromTray(app);
    const pages = [main, widget];
    await awayAndBack(main, pages);

    const card = widgetCard(widget);
    await shownAfterReturn(main, [popupCard(main).getByText('Away 5m · keep this time?'), card.getByText('Away 5m. Keep it or drop it?')],
      'the offer in the popup and on the widget');
    assert.deepEqual(await card.locator('.widget-message__action').allTextContents(), ['Drop it', 'Keep']);
    await card.getByRole('button', { name: 'Dismiss' }).waitFor();
    assert.equal(await card.getAttribute('role'), 'alertdialog');
    await widgetShots(main, widget, 'widget-channel', 'offer');

    const [first] = await todayEntries(main);
    await card.getByRole('button', { name: 'Drop it' }).click();
    await card.waitFor({ state: 'detached' });
    await appearsHeld(pages, widgetCard(widget).getByText('Dropped 5m.'), 'the confirmation on the widget');
    await popupCard(main).waitFor({ state: 'detached' });
    const entries = await waitUntil(async () => {
      const now = await todayEntries(main);
      return now.length === 2 ? now : null;
    }, 'the restarted entry');
    const closed = entries.find((e) => e.id === first.id);
    assert.ok(!closed.is_active);
    assert.ok(closed.idle_time < 300, `the away seconds left the entry (idle ${closed.idle_time})`);
    assert.ok(entries.find((e) => e.id !== first.id).is_active);
    const answered = await main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:action').map((m) => m.payload));
    assert.deepEqual(answered, [{ messageId: answered[0].messageId, actionId: 'idle-discard', source: 'widget' }]);
  });
});

test('an auto-start rule for /usr/bin/gedit: 30 s of page time with it in front, and the widget says the candle is lit; the notice leaves after 8 s', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    await control.op('input.set', { hold: true });
    const main = app.pages.get('main');
    await channelApp(app, {
      beforeReload: async (project) => {
        const rule = await answerIn(main, 'upsert_app_rule_local', { userId: null, id: null, appName: 'gedit', exePath: '/usr/bin/gedit', triggerEnabled: true });
        assert.equal(await answerIn(main, 'set_app_rule_project_local', { userId: null, id: rule.id, projectId: project.id }), true);
      },
    });
    const widget = await showWidgetFromTray(app);
    const pages = [main, widget];
    await control.op('frontmost.set', { window: { app_name: 'gedit', window_title: 'todo.txt', exe_path: '/usr/bin/gedit' } });
    await runInBeats(main, pages, 15_000);
    assert.equal(await widgetCard(widget).count(), 0, 'nothing before the 30 s hold');
    await runInBeats(main, pages, 10_000);
    // The last seconds of the hold pass as real time does, with no step of the clock: a step while
    // the notice is on its way would run main's 2 s wait for the ack out before the widget answers.
    const notice = widgetCard(widget);
    await notice.and(widget.getByRole('status')).waitFor({ timeout: 60_000 });
    // The widget's time stands still from here: it moves only as the case runs it.
    await widget.clock.pauseAt(await widget.evaluate(() => Date.now() + 500));
    assert.match(await notice.locator('.widget-message__text').textContent(), /Writing/);
    assert.equal((await todayEntries(main)).length, 1);
    await widgetShots(main, widget, 'widget-channel', 'autostart');
    await runClocks([widget], 4_500, 1_000);
    assert.equal(await notice.count(), 1, 'still there before 8 s');
    await runClocks([widget], 4_000, 500);
    await notice.waitFor({ state: 'detached' });
  });
});

test('the widget\'s page gone: a new offer is answered at once as not shown, and the popup alone asks and is answered', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    await control.op('input.set', { available: false });
    const { main } = await channelApp(app, { profile: { idle_threshold_minutes: 5, prompt_discard_idle: true } });
    const widget = await showWidgetFromTray(app);
    // Gone just before the person comes back: main still counts it alive from its last beat, and
    // the host has let go of its page.
    await awayAndBack(main, [main, widget], async () => {
      await widget.close();
      await waitUntil(async () => !(await main.evaluate(() => window.__e2e.emitTo('e2e:probe', 'mini'))).ok, 'the closed page let go');
    });
    const card = popupCard(main);
    await shownAfterReturn(main, [card.getByText('Away 5m · keep this time?')], 'the popup\'s card');
    // Sent, refused by the host at once (no page of the label is left), then withdrawn.
    const wire = await waitUntil(() => main.evaluate(() => {
      const { sent, received } = window.__e2e.wire;
      const message = sent.find((m) => m.kind === 'emit' && m.event === 'widget:message');
      const reply = message && received.find((m) => m.kind === 'reply' && m.id === message.id);
      const cancel = message && sent.find((m) => m.kind === 'emit' && m.event === 'widget:message-cancel' && m.payload?.id === message.payload.id);
      const acked = message && received.some((m) => m.kind === 'event' && m.event === 'widget:message-ack' && m.payload?.id === message.payload.id);
      return cancel ? { reply: reply ? (reply.ok ? 'ok' : reply.error) : null, acked } : null;
    }), 'the offer withdrawn from the widget');
    assert.deepEqual(wire, { reply: 'No window labelled mini', acked: false });
    const [first] = await todayEntries(main);
    // Still at the machine: the card stays up for the click.
    await main.mouse.move(220, 320);
    await card.getByRole('button', { name: /^Keep/ }).click();
    await card.waitFor({ state: 'detached' });
    const [kept] = await todayEntries(main);
    assert.equal(kept.id, first.id);
    assert.ok(kept.is_active);
  });
});

test('two monitors and the anchor on the second: the widget moves there after 2 s of page time', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    await control.op('input.set', { hold: true });
    const { main } = await channelApp(app);
    await control.op('monitors.set', {
      monitors: [
        { name: 'left', x: 0, y: 0, width: 1280, height: 800, workArea: { x: 0, y: 32, width: 1280, height: 768 }, scaleFactor: 1, primary: true },
        { name: 'right', x: 1280, y: 0, width: 1920, height: 1080, workArea: { x: 1280, y: 0, width: 1920, height: 1080 }, scaleFactor: 1, primary: false },
      ],
    });
    const widget = await showWidgetFromTray(app);
    const position = async () => (await control.op('windows.dump')).find((w) => w.label === 'mini').position;
    // The monitor list is read again at most every 10 s of page time.
    await runClocks([main, widget], 11_000, 1_000);
    assert.equal((await position()).x < 1280, true, 'made on the first monitor');
    // Main's time stands still from here, so its 1 s upkeep passes come only as the case runs them.
    await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
    await control.op('anchor.set', { point: [1280 + 900, 500] });
    await runClock(main, 1_500);
    await main.waitForTimeout(300);
    assert.equal((await position()).x < 1280, true, 'not before 2 s on the new monitor');
    await waitUntil(async () => {
      await runClock(main, 500);
      await main.waitForTimeout(100);
      const at = await position();
      return at.x === 1280 && at.y === 1080 - ABOVE_BOTTOM;
    }, 'the widget on the second monitor');
  });
});
