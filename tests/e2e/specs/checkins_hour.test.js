// The candle's hour mark: with check-ins off, an hour of active work brings "1h deep. Focused." to
// the widget, and no check-in comes.
// Runs long: it runs the page clock through an hour in 10 s steps.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, openDashboard, showWidgetFromTray, waitUntil, widgetShots, withApp } from '../harness.js';
import { checkInsApp, closeSettings, mainBehind, notificationsTab, runFor, runUntilCard, startTracking } from '../checkins_kit.js';

test('with check-ins off, a session reaching one hour while active: the widget says "1h deep. Focused."', async (t) => {
  await withApp(t, async (app) => {
    const { main, logs } = await checkInsApp(app, 75 * 60_000);
    const widget = await showWidgetFromTray(app);
    const dashboard = await openDashboard(app);
    await notificationsTab(dashboard);
    const checkIns = dashboard.getByRole('switch', { name: 'Check-ins', exact: true });
    await checkIns.click();
    await waitUntil(async () => (await checkIns.getAttribute('aria-checked')) === 'false', 'the switch off');
    await waitUntil(async () => (await answerIn(main, 'get_current_user')).project_check_in_enabled === false, 'check-ins stored off');
    await closeSettings(dashboard);
    // Closed as its window's close button does: an hour of its clock is time the case need not spend.
    await app.control.op('window.closeRequest', { label: 'dashboard' });
    await app.control.waitFor((n) => n.kind === 'window-closed' && n.label === 'dashboard');

    // A focus block longer than the hour, so no focus break comes first: set in the popup's own
    // minutes editor before the start.
    await main.getByRole('button', { name: 'Adjust focus duration' }).click();
    const minutes = main.getByRole('slider', { name: 'Focus minutes' });
    await minutes.press('End');
    await minutes.press('Enter');
    await main.getByRole('button', { name: 'Adjust focus duration' }).filter({ hasText: '120m' }).waitFor();

    await mainBehind(main);
    await startTracking(main);
    await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
    // 10 s steps: main's 20 s watch on the widget's beats still spans a step and the beat before it.
    // The last half minute runs in small steps, so main's 2 s wait for the widget's ack spans the
    // real time the pages take to answer.
    await runFor(main, widget, 59 * 60_000 + 30_000, 10_000);
    assert.equal(await widget.locator('.widget-message').filter({ hasText: 'deep' }).count(), 0);
    const line = await runUntilCard(main, widget, '1h deep. Focused.', 240_000);
    assert.equal((await line.locator('.widget-message__text').textContent()).trim(), '1h deep. Focused.');
    assert.ok(logs.some((l) => l.startsWith('[NOTIFICATION_RULE] rule:coach-session-hour:widget-delivered')), logs.filter((l) => l.includes('NOTIFICATION_RULE')).join('\n'));
    assert.ok(!logs.some((l) => l.includes('rule:project-checkin:')), 'no check-in while they are off');
    await widgetShots(main, widget, 'checkins', 'hour-mark');
  });
});
