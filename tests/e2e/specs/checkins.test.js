// Project check-ins: with the interval set to 5 minutes in Settings, 5 minutes of tracked work bring
// "What did you do since …?" to the widget as its form; the answer typed there and "Pin note" store
// a check-in note; an ask left to run out shows in the dashboard's updates with yesterday's missed
// ones.
// Runs long: its cases run the page clock through minutes of tracked work in small steps.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, openDashboard, shot, showWidgetFromTray, waitUntil, widgetShots, withApp } from '../harness.js';
import { QUESTION, checkInsApp, closeSettings, mainBehind, notificationsTab, runFor, runUntilCard, startTracking, themed } from '../checkins_kit.js';

test('a check-in every 5 minutes: the widget asks, "Pin note" becomes a note, a missed ask shows in the updates', async (t) => {
  await withApp(t, async (app) => {
    const { main, logs, user } = await checkInsApp(app, 20 * 60_000);
    const widget = await showWidgetFromTray(app);
    const dashboard = await openDashboard(app);
    await notificationsTab(dashboard);
    assert.equal(await dashboard.getByRole('switch', { name: 'Check-ins', exact: true }).getAttribute('aria-checked'), 'true');
    for (let n = 0; n < 2; n++) await dashboard.getByRole('button', { name: 'Decrease Check-in interval' }).click();
    await dashboard.locator('.prefs-stepper').filter({ hasText: '5 min' }).first().waitFor();
    await waitUntil(async () => (await answerIn(main, 'get_current_user')).project_check_in_interval_minutes === 5, 'the interval stored');
    await closeSettings(dashboard);

    await mainBehind(main);
    await startTracking(main);
    await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
    await runFor(main, widget, 270_000);
    const entry = (await answerIn(main, 'get_today_time_entries_local', { userId: null })).find((e) => e.is_active);
    const startedAt = Date.parse(entry.start_time);
    const ask = await runUntilCard(main, widget, 'What did you do since');
    const question = (await ask.locator('.widget-message__text').textContent()).trim();
    assert.match(question, QUESTION);
    const since = await main.evaluate((at) => new Date(at).toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit' }), startedAt);
    assert.equal(question, `What did you do since ${since}?`);
    // This window takes typing, so the ask is the widget's own form: Skip, and "Pin note" once
    // something is typed.
    assert.deepEqual(await ask.locator('.widget-message__action').allTextContents(), ['Skip', 'Pin note']);
    assert.ok(logs.some((line) => line.startsWith('[NOTIFICATION_RULE] rule:project-checkin:widget-delivered')), logs.filter((l) => l.includes('NOTIFICATION_RULE')).join('\n'));
    await widgetShots(main, widget, 'checkins', 'ask');

    const answer = ask.getByRole('textbox', { name: 'What you did' });
    await answer.click();
    await answer.pressSequentially('Wrote the intro');
    await ask.getByRole('button', { name: 'Pin note' }).click();
    await widget.locator('.widget-chip').filter({ hasText: /^Pinned (to|at) / }).waitFor();
    const day = await main.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    const notes = await waitUntil(async () => {
      const rows = await answerIn(main, 'get_workbook_notes_range_local', { userId: null, startDate: day, endDate: day });
      return rows.some((n) => n.body === 'Wrote the intro') ? rows : null;
    }, 'the check-in note stored');
    assert.equal(notes.find((n) => n.body === 'Wrote the intro').source, 'check_in');

    // Yesterday's log holds one missed ask; the next one today is left to run out.
    await dashboard.evaluate(({ userId }) => {
      const d = new Date();
      d.setDate(d.getDate() - 1);
      d.setHours(16, 40, 0, 0);
      const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
      window.localStorage.setItem(`zendaro:check-ins:${userId}:asks:${key}`, JSON.stringify([
        { id: `${key}:900`, askedAtMs: d.getTime(), sinceMs: d.getTime() - 900_000, outcome: 'missed', messageId: 'seeded' },
      ]));
    }, { userId: user.id });
    await runFor(main, widget, 270_000);
    const next = await runUntilCard(main, widget, 'What did you do since');
    const nextQuestion = (await next.locator('.widget-message__text').textContent()).trim();
    const askedAt = await main.evaluate(() => new Date().toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit' }));
    // The pointer leaves the widget (a card under it is held), and the ask runs out.
    await widget.mouse.move(395, 5);
    await runFor(main, widget, 125_000);
    await waitUntil(async () => (await widget.locator('.widget-message').filter({ hasText: nextQuestion }).count()) === 0, 'the ask run out');

    await dashboard.locator('.nl-bell').click();
    const updates = dashboard.locator('.nl-updates');
    await updates.waitFor();
    const missed = updates.locator('.is-missed-checkin');
    await waitUntil(async () => (await missed.count()) === 2, 'two missed asks listed');
    assert.equal(await missed.nth(0).locator('.nl-update-title').textContent(), nextQuestion);
    // The ask came within the last step before the card was seen.
    const todayTime = (await missed.nth(0).locator('.nl-caption').textContent()).trim();
    assert.match(todayTime, /^\d{1,2}:\d{2} [AP]M$/);
    assert.ok(askedAt.endsWith(todayTime.slice(-2)), `${todayTime} near ${askedAt}`);
    assert.equal(await missed.nth(1).locator('.nl-update-title').textContent(), 'What did you do since 4:25 PM?');
    assert.equal((await missed.nth(1).locator('.nl-caption').textContent()).trim(), 'Yesterday · 4:40 PM');
    for (const theme of ['light', 'dark']) {
      await themed(main, [dashboard], theme);
      await shot(dashboard, `checkins-updates-${theme}`, { settleMs: 300 });
    }
    await themed(main, [dashboard], 'light');
  });
});
