// Settings' "Try it" on the real widget: the dialog asks main, main has the widget say the moment
// now, muted or not, and the dialog tells what came of it. Every moment the dialog offers reaches
// the widget with main's own wording.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  answerIn, CONSENT_VERSION, openDashboard, routedTo, shot, showWidgetFromTray, signedInMain, waitUntil, widgetShots, withApp,
} from '../harness.js';

const SAYING = 'The candle is saying it on your desktop';
const QUESTION = /^What did you do since \d{1,2}:\d{2}( [AP]M)?\?$/;

// Minutes of work seeded as done today: 10, or fewer early in the day, so the entry stays on today.
function doneToday() {
  const now = new Date();
  const sinceMidnight = Math.floor((now.getTime() - new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime()) / 60_000);
  return Math.max(0, Math.min(10, sinceMidnight - 2));
}

// What main's widget says for each moment the dialog lets speak, for a fresh account not tracking
// now, with one project, `minutes` done today, the 8 h goal and the default focus template (50
// minutes of work).
const momentsSaid = (minutes) => [
  ['check-in', 'Check-in', QUESTION],
  ['idle-return-offer', 'Back from away', 'Away 6m. Keep it or drop it?'],
  ['app-suggest', 'App suggestion', 'VS Code usually means Writing. Switch?'],
  ['idle', 'Idle', 'Quiet here — still counting.'],
  ['break-over', 'Break over', 'Break\'s over. Ready?'],
  ['autostart-lit', 'Lit by Autopilot', 'Writing opened — candle lit.'],
  ['session-hour', 'Hour mark', '1h deep. Focused.'],
  ['break-started', 'Break started', 'Break started. Breathe.'],
  ['break-left', 'Break almost over', '2 min of break left.'],
  ['goal-halfway', 'Halfway there', 'Halfway to your goal. Strong.'],
  ['goal-reached', 'Goal reached', 'Goal reached — 8h today. Well done.'],
  ['goal-exceeded', 'Past the goal', 'Past your goal. Machine.'],
  ['pacing-behind', 'Behind pace', 'A bit behind today. No rush.'],
  ['schedule-not-tracking', 'Workday started', 'Your day started. Light it when you\'re ready.'],
  ['not-tracking', 'Not tracking', 'Ready when you are.'],
  ['reset', 'Time for a reset', '50 minutes in. Short break?'],
  ['block-done', 'Focus block done', 'Focus block done. Nice.'],
  ['end-of-day', 'End of day', minutes > 0 ? `${minutes}m today, 100% active.` : '0m today, 0% active.'],
  ['week', 'Your week', minutes > 0 ? `${minutes}m this week across 1 day.` : '0m this week across 0 days.'],
];

// A signed-in account, onboarded, agreed to this build's notice, with one project and `minutes` of
// work finished today; main then starts again on its tracking screen, and the tray shows the widget.
async function tryApp(app, minutes = 0) {
  const { control, pages } = app;
  const main = pages.get('main');
  await signedInMain(control, main, { prefix: 'try' });
  for (const [cmd, args] of [
    ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
    ['mark_onboarding_complete', {}],
    ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
  ]) await answerIn(main, cmd, args);
  const project = await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  if (minutes > 0) {
    const seconds = minutes * 60;
    const entry = await answerIn(main, 'create_time_entry_local', {
      userId: null, projectId: project.id, entryType: 'work', startTime: new Date(Date.now() - seconds * 1000 - 60_000).toISOString(), templateId: null,
    });
    await answerIn(main, 'update_time_entry_local', {
      userId: null, id: entry.id, endTime: new Date(Date.now() - 60_000).toISOString(), duration: seconds,
      productiveTime: seconds, idleTime: 0, breakTime: 0, isActive: false,
    });
  }
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive', 'widget:try-moment'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  const widget = await showWidgetFromTray(app);
  await widget.setViewportSize({ width: 400, height: 556 });
  const dashboard = await openDashboard(app);
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
  await dashboard.getByRole('tab', { name: 'Widget' }).click();
  await dashboard.locator('.prefs-head h2', { hasText: 'Widget' }).waitFor();
  return { main, widget, dashboard };
}

const moment = (dashboard, key) => dashboard.locator(`[data-moment="${key}"]`);
// The card showing now; one that was replaced fades out beside it for 200 ms.
const widgetCard = (widget, key) => widget.locator(`.widget-layer:not(.is-leaving) .widget-message[data-moment="${key}"]`);
const results = (dashboard) => dashboard.evaluate(() =>
  window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:try-moment-result').map((m) => m.payload));

/** Presses a moment's "Try it" and waits for main's answer; answers it. */
async function tryIt(dashboard, key, title) {
  const before = (await results(dashboard)).length;
  await moment(dashboard, key).getByRole('button', { name: `Try ${title}` }).click();
  const answered = await waitUntil(async () => {
    const all = await results(dashboard);
    return all.length > before ? all[all.length - 1] : null;
  }, `main's answer to trying ${key}`);
  assert.equal(answered.key, key);
  assert.match(answered.requestId, /^try-[0-9a-z]+-[0-9a-z]{6}$/);
  await dashboard.locator('.prefs-toast').filter({ hasText: answered.delivered ? SAYING : /./ }).waitFor();
  return answered;
}

test('"Try it" on "Back from away", muted: the widget asks "Away 6m. Keep it or drop it?" and the dialog says the candle is saying it', async (t) => {
  await withApp(t, async (app) => {
    const { main, widget, dashboard } = await tryApp(app);
    // Muting the moment keeps the rules quiet; a try still speaks.
    const away = moment(dashboard, 'idle-return-offer');
    await away.getByRole('switch', { name: 'Back from away' }).click();
    await waitUntil(() => widget.evaluate(() => JSON.parse(localStorage.getItem('zendaro:widget-prefs') ?? '{}').mutedMoments?.includes('idle-return-offer')), 'the moment muted');

    const answered = await tryIt(dashboard, 'idle-return-offer', 'Back from away');
    assert.deepEqual(answered, { key: 'idle-return-offer', requestId: answered.requestId, delivered: true });
    assert.equal((await dashboard.locator('.prefs-toast').textContent()).trim(), SAYING);
    const card = widgetCard(widget, 'idle-return-offer');
    await card.waitFor();
    assert.equal((await card.locator('.widget-message__text').textContent()).trim(), 'Away 6m. Keep it or drop it?');
    assert.deepEqual(await card.locator('.widget-message__action').allTextContents(), ['Keep', 'Discard']);
    assert.ok((await main.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'widget:message').length)) >= 1);

    await shot(dashboard, 'widget-try-away-dialog');
    await widgetShots(main, widget, 'widget-try', 'away');
  });
});

test('"Try it" on every moment the dialog offers: main has the widget say each in its own words', async (t) => {
  await withApp(t, async (app) => {
    const minutes = doneToday();
    const said = momentsSaid(minutes);
    const { widget, dashboard } = await tryApp(app, minutes);
    assert.deepEqual(
      await dashboard.locator('.prefs-moment[data-moment]').filter({ has: dashboard.getByRole('button', { name: /^Try / }) }).evaluateAll((rows) => rows.map((r) => r.dataset.moment)),
      said.map(([key]) => key),
    );
    for (const [key, title, text] of said) {
      const answered = await tryIt(dashboard, key, title);
      assert.equal(answered.delivered, true, `${key}: ${JSON.stringify(answered)}`);
      const card = widgetCard(widget, key);
      await card.waitFor();
      const line = (await card.locator('.widget-message__text').textContent()).trim();
      if (text instanceof RegExp) assert.match(line, text, key);
      else assert.equal(line, text, key);
      await shot(widget, `widget-try-${key}`);
    }
  });
});
