// The widget's message cards: every moment main sends draws as its toast or card, with its badge,
// line, visual and buttons (light and dark); the pointer resting on a card that asks stops its
// lifetime bar; a suggestion shows the app's cached icon; and a real check-in is answered by typing
// into the widget's form, which pins a check-in note.
// Messages reach the widget as main's channel sends them: an emit from main's page to "mini".
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { test } from 'node:test';
import {
  CONSENT_VERSION, answerIn, installClock, openDashboard, routedTo, runClock, showWidgetFromTray, signedInMain, waitUntil, widgetShots, withApp,
} from '../harness.js';

const WIDGET_SIZE = { width: 400, height: 556 };
const LONG_MS = 600_000;

// What main builds for each moment (its coach copy with Writing, Design and Figma), each with a
// lifetime long enough to be looked at.
const a = (id, label, primary = false) => (primary ? { id, label, tone: 'primary' } : { id, label });
const MOMENTS = [
  ['check-in', 'check-in', 'What did you do since 3:10 PM?', [a('checkin-skip', 'Skip'), a('checkin-switch', 'Switch'), a('checkin-note', 'Pin note', true)]],
  ['idle-return-offer', 'idle-return', 'Away 6m. Keep it or drop it?', [a('idle-keep', 'Keep'), a('idle-discard', 'Discard')]],
  ['app-suggest', 'app-suggest', 'Figma usually means Design. Switch?', [a('suggest-switch', 'Switch', true), a('suggest-not-now', 'Not now'), a('suggest-mute', 'Mute')]],
  ['idle', 'coach', 'Quiet here — still counting.', [a('idle-start-break', 'Break')]],
  ['break-over', 'coach', 'Back to it — Writing awaits.', [a('break-extend', '+10 min')]],
  ['autostart-lit', 'autostart', 'Writing opened — candle lit.', []],
  ['session-hour', 'coach', '1h deep. Focused.', []],
  ['break-started', 'coach', 'Break started. Breathe.', []],
  ['break-left', 'coach', '2 min of break left.', []],
  ['goal-halfway', 'coach', 'Halfway to your goal. Strong.', []],
  ['goal-reached', 'coach', 'Goal reached — 8h today. Well done.', []],
  ['goal-exceeded', 'coach', 'Past your goal. Machine.', []],
  ['pacing-behind', 'coach', 'A bit behind today. No rush.', []],
  ['schedule-not-tracking', 'coach', "Your day started. Light it when you're ready.", []],
  ['not-tracking', 'coach', 'Ready when you are.', [a('nudge-pick', 'Pick project'), a('nudge-start', 'Start', true)]],
  ['working-glance', 'coach', '3h 0m on Writing. Nice pace.', []],
  ['reset', 'coach', '25 minutes in. Short break?', [a('idle-start-break', 'Break', true), a('keep-going', 'Keep going')]],
  ['block-done', 'coach', 'Focus block done. Nice.', []],
  ['end-of-day', 'coach', '3h 0m today, 82% active.', []],
  ['week', 'coach', '12h 30m this week across 4 days.', []],
  ['block-start', 'autostart', 'Deep work on Writing starts now.', [a('light', 'Light it', true), a('not-now', 'Not now')]],
  ['block-over', 'coach', 'Block over. Next up: Design.', [a('switch', 'Switch', true), a('keep-going', 'Keep going')]],
  ['estimate', 'coach', 'Past the 1h estimate on Writing.', []],
  ['meeting', 'check-in', 'Team sync in 2 min.', [a('track', 'Track', true), a('not-now', 'Not now')]],
];
const TOASTS = new Set(['autostart-lit', 'session-hour', 'break-started', 'break-left', 'goal-halfway', 'goal-exceeded', 'schedule-not-tracking', 'working-glance', 'block-done']);
const WEEK = { seconds: [7200, 12600, 9000, 16200, 0, 0, 0], today: 3 };

function messageOf(moment, priority, text, actions, over = {}) {
  const message = { id: `cards-${moment}-${Date.now()}`, moment, priority, text, actions, ttlMs: LONG_MS, deadlineAt: Date.now() + 60_000, preview: true, ...over };
  if (moment === 'week') message.week = WEEK;
  return message;
}

// Main's emit to the widget, as its channel makes it; answered once the host has handed it over.
async function deliver(main, message) {
  const reply = await main.evaluate((m) => window.__e2e.emitTo('widget:message', 'mini', m), message);
  assert.equal(reply.ok, true, reply.error);
}
const withdraw = (main, id) => main.evaluate((i) => window.__e2e.emitTo('widget:message-cancel', 'mini', { id: i }), id);
// The widget's answers to main, as it sent them.
const acks = (widget, id) => widget.evaluate((i) => window.__e2e.wire.sent
  .filter((m) => m.kind === 'emit' && m.event === 'widget:message-ack' && m.payload?.id === i).map((m) => m.payload.disposition), id);

const shownMessage = (widget, id) => widget.locator(`.widget-layer:not(.is-leaving) .widget-message[data-message-id="${id}"]`);

// A signed-in, onboarded account with Writing and Design and three hours tracked today, on main's
// tracking screen, and the widget shown from the tray at its window's size.
async function cardsApp(app, { seed, clockAt } = {}) {
  const { control, pages } = app;
  const main = pages.get('main');
  const logs = [];
  main.on('console', (message) => logs.push(message.text()));
  const { user } = await signedInMain(control, main, { prefix: 'cards' });
  for (const [cmd, args] of [
    ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
    ['mark_onboarding_complete', {}],
    ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
  ]) await answerIn(main, cmd, args);
  const projects = {};
  for (const [name, color] of [['Writing', '#4f7cff'], ['Design', '#d14f8a']]) {
    projects[name] = await answerIn(main, 'create_project_local', { userId: null, name, color, billingMethod: 'none' });
  }
  await seed?.(main, projects);
  if (clockAt !== undefined) await installClock(app, { time: clockAt });
  const from = logs.length;
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive', 'widget:cursor'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  // Signed in, main restores from the cloud and its sync loop's first pull follows: the case goes
  // on once both have landed, as a profile setting made before that pull can be taken back by it.
  // A restore past its time limit on a loaded machine goes on locally and refreshes nothing; a
  // totals refresh past its own limit also ends the restore.
  const restored = /^\[APP\] Startup restore: (project totals refresh (completed|failed)|background cloud restore failed)/;
  await waitUntil(() => logs.slice(from).some((l) => restored.test(l)), 'the startup restore', 180_000);
  await waitUntil(() => logs.slice(from).some((l) => l.startsWith('[SYNC_PULL] Pulled remote changes (startup)')), 'the sync loop\'s first pull', 180_000);
  const widget = await showWidgetFromTray(app);
  await widget.setViewportSize(WIDGET_SIZE);
  return { main, widget, projects, logs, user };
}

// A finished session of today, up to a minute ago: the store reads "today" by the local day, so
// shortly after midnight the session starts at midnight instead of on the day before.
async function seedTracked(main, project, wanted = 3 * 3600) {
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const start = new Date(Math.max(Date.now() - wanted * 1000 - 60_000, midnight.getTime()));
  const end = new Date(Math.max(Date.now() - 60_000, start.getTime() + 1000));
  const seconds = Math.round((end.getTime() - start.getTime()) / 1000);
  const entry = await answerIn(main, 'create_time_entry_local', { userId: null, projectId: project.id, entryType: 'work', startTime: start.toISOString(), templateId: null });
  await answerIn(main, 'update_time_entry_local', {
    userId: null, id: entry.id, endTime: end.toISOString(), duration: seconds, productiveTime: seconds, idleTime: 0, breakTime: 0, isActive: false,
  });
  return { entry, start, end, seconds };
}

const mini = async (control) => (await control.op('windows.dump')).find((w) => w.label === 'mini');

// Puts the test host's pointer over the middle of a widget element, or far from the widget.
async function pointAt(control, locator) {
  const { position } = await mini(control);
  const box = await locator.boundingBox();
  await control.op('pointer.set', { x: position.x + box.x + box.width / 2, y: position.y + box.y + box.height / 2 });
}
const pointAway = async (control) => {
  const { position } = await mini(control);
  await control.op('pointer.set', { x: position.x + 900, y: position.y - 400 });
};

// How much of the lifetime bar is left, as drawn now.
const barLeft = (card) => card.locator('.widget-message__life-left').evaluate((el) => {
  const t = getComputedStyle(el).transform;
  const m = /^matrix\(([^,]+),/.exec(t);
  return m ? Number(m[1]) : 1;
});

// A PNG of one colour, `size` pixels square.
function solidPng(size, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: size }, () => [r, g, b]).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: size }, () => row)));
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

test('every moment main sends draws as its card or toast with its visual and buttons, light and dark', async (t) => {
  await withApp(t, async (app) => {
    const { main, widget } = await cardsApp(app, { seed: (page, projects) => seedTracked(page, projects.Writing) });
    let last = null;
    for (const [moment, priority, text, actions] of MOMENTS) {
      if (last) await withdraw(main, last);
      const message = messageOf(moment, priority, text, actions);
      last = message.id;
      await deliver(main, message);
      const shown = shownMessage(widget, message.id);
      await shown.waitFor();
      assert.deepEqual(await waitUntil(async () => {
        const got = await acks(widget, message.id);
        return got.length > 0 ? got : null;
      }, `the widget's answer to ${moment}`), ['shown'], moment);
      assert.equal(await shown.locator('.widget-message__text').textContent(), text, moment);
      const kind = TOASTS.has(moment) ? 'is-toast' : 'is-card';
      assert.ok((await shown.getAttribute('class')).includes(kind), `${moment} is drawn ${kind}`);
      assert.equal(await shown.getAttribute('role'), actions.length > 0 ? 'alertdialog' : 'status', moment);
      if (moment === 'idle-return-offer') {
        assert.equal(await shown.locator('.widget-message__badge').textContent(), 'Away');
        await shown.locator('.widget-away__bar').waitFor();
        assert.match(await shown.locator('.widget-away__labels').textContent(), /^\d{1,2}:\d{2} [AP]M6m away\d{1,2}:\d{2} [AP]M$/);
        assert.deepEqual(await shown.locator('.widget-message__action').allTextContents(), ['Drop it', 'Keep']);
      }
      if (moment === 'goal-reached') assert.equal(await shown.locator('.widget-ring').getAttribute('aria-label'), '8h');
      if (moment === 'week') {
        assert.equal(await shown.locator('.widget-week__bar').count(), 7);
        assert.equal(await shown.locator('.widget-week__day.is-today .widget-week__letter').textContent(), 'T');
      }
      if (moment === 'app-suggest') {
        assert.deepEqual(await shown.locator('.widget-message__action').allTextContents(), ['Not now', 'Switch to Design']);
        assert.equal(await shown.getByRole('button', { name: 'Mute suggestions for this app' }).count(), 1);
      }
      if (moment === 'check-in') await shown.getByRole('textbox', { name: 'What you did' }).waitFor();
      await widgetShots(main, widget, 'widget-cards', moment);
    }
  });
});

test('the pointer resting on a card with buttons stops its lifetime bar; off it, the bar runs on', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget } = await cardsApp(app);
    await widget.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'shell' && m.op === 'window.watchPointerReach'));
    const message = messageOf('idle-return-offer', 'idle-return', 'Away 6m. Keep it or drop it?', [a('idle-keep', 'Keep'), a('idle-discard', 'Discard')], { ttlMs: 40_000 });
    await deliver(main, message);
    const card = shownMessage(widget, message.id);
    await card.waitFor();
    // A second of the lifetime runs first, so the bar has moved when the pointer comes.
    await widget.waitForTimeout(1_000);
    await pointAt(control, card);
    await waitUntil(async () => (await card.getAttribute('data-held')) === 'true', 'the card held under the pointer');
    await widget.waitForTimeout(300);
    const held = await barLeft(card);
    await widget.waitForTimeout(1_500);
    assert.equal(await barLeft(card), held, 'the bar stands still while held');
    assert.ok(held > 0 && held < 1, `part of the lifetime used (${held})`);

    await pointAway(control);
    await waitUntil(async () => (await card.getAttribute('data-held')) === 'false', 'the hold let go');
    await widget.waitForTimeout(1_500);
    const after = await barLeft(card);
    assert.ok(after < held - 0.02, `the bar runs on (${held} → ${after})`);
  });
});

test('a suggestion card shows the app\'s icon from the folder the store names', async (t) => {
  await withApp(t, async (app) => {
    const { main, widget, projects } = await cardsApp(app);
    const { entry, start, end, seconds } = await seedTracked(main, projects.Writing, 1800);
    const key = await answerIn(main, 'get_app_icon_key_local', { userId: null, appName: 'Inkwell', exePath: null });
    const dir = await answerIn(main, 'get_app_icons_dir_local', {});
    writeFileSync(join(dir, `${key}.png`), solidPng(32, [79, 124, 255]));
    await answerIn(main, 'insert_app_entry_local', {
      userId: null, timeEntryId: entry.id, projectId: projects.Writing.id, appName: 'Inkwell', windowTitle: null, iconKey: key,
      startTime: start.toISOString(), endTime: end.toISOString(), duration: seconds, productiveTime: seconds, idleTime: 0, breakTime: 0,
    });
    const message = messageOf('app-suggest', 'app-suggest', 'Inkwell usually means Design. Switch?',
      [a('suggest-switch', 'Switch', true), a('suggest-not-now', 'Not now'), a('suggest-mute', 'Mute')]);
    await deliver(main, message);
    const card = shownMessage(widget, message.id);
    const glyph = card.locator('.widget-app img.widget-glyph');
    await glyph.waitFor();
    assert.match(await glyph.getAttribute('src'), new RegExp(`/local-file\\?path=[^&]*${key}\\.png`));
    await waitUntil(() => glyph.evaluate((img) => img.complete && img.naturalWidth === 32), 'the icon loaded');
    assert.match(await card.locator('.widget-message__line').textContent(), /^Three minutes in Inkwell while you track (Writing|Design)\.$/);
    assert.equal(await card.locator('.widget-app__project').textContent(), 'Design');
    await widgetShots(main, widget, 'widget-cards', 'app-suggest-icon');
  });
});

// Where the pages' clock starts: 20 minutes behind the host's, so that the host's input stamps
// count the person as active throughout; before midnight, or at noon of that day.
function pageStart(backMs) {
  const start = new Date(Date.now() - backMs);
  if (new Date(start.getTime() + backMs).toDateString() === start.toDateString()) return start.getTime();
  start.setHours(12, 0, 0, 0);
  return start.getTime();
}

const beatsSent = (widget) => widget.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'widget:alive').length);
const beatsHeard = (main) => main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length);

// Runs the page clock a step at a time until `done` holds, waiting after each step until main has
// heard every beat the widget sent in it (main rebuilds a widget it has not heard from in 20 s of
// its clock). Small steps with real pauses near the end let main's 2 s wait for an ack span the
// time the pages take to answer. Observes state, never counts on a fixed page time.
async function runUntil(main, widget, done, what, { step = 5_000, budgetMs = 15 * 60_000 } = {}) {
  for (let ran = 0; ran <= budgetMs; ran += step) {
    if (await done()) return;
    assert.ok(!widget.isClosed(), 'main rebuilt the widget while the clock ran');
    const heard = await beatsHeard(main);
    const sent = await beatsSent(widget);
    await runClock(main, step);
    const beats = (await beatsSent(widget)) - sent;
    await main.waitForFunction(
      (want) => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length >= want,
      heard + beats,
    );
    await main.waitForTimeout(step < 1_000 ? 250 : 40);
  }
  assert.fail(`${what} within ${budgetMs / 60_000} min of page time`);
}

test('a real check-in every 5 minutes: "Outline done" typed into the widget\'s form and Enter pin a check-in note', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget, logs } = await cardsApp(app, { clockAt: pageStart(20 * 60_000) });
    // The interval set as a person sets it, once main's restore and first pull have landed.
    const dashboard = await openDashboard(app);
    await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
    await dashboard.getByRole('tab', { name: 'Notifications' }).click();
    // On by default, the switch is turned off and on again: check-ins on as the person's own choice.
    // Each change is stored before the next is made: two profile writes in flight at once may
    // land in either order.
    const stored = async () => {
      const me = await answerIn(main, 'get_current_user');
      return { enabled: me.project_check_in_enabled, interval: me.project_check_in_interval_minutes };
    };
    const checkIns = dashboard.getByRole('switch', { name: 'Check-ins', exact: true });
    assert.equal(await checkIns.getAttribute('aria-checked'), 'true');
    for (const want of [false, true]) {
      await checkIns.click();
      await waitUntil(async () => (await checkIns.getAttribute('aria-checked')) === String(want), `the switch ${want}`);
      await waitUntil(async () => (await stored()).enabled === want, `check-ins stored ${want ? 'on' : 'off'}`);
    }
    for (const minutes of [10, 5]) {
      await dashboard.getByRole('button', { name: 'Decrease Check-in interval' }).click();
      await dashboard.locator('.prefs-stepper').filter({ hasText: `${minutes} min` }).first().waitFor();
      await waitUntil(async () => (await stored()).interval === minutes, `the interval stored as ${minutes}`);
    }
    await waitUntil(async () => {
      const me = await answerIn(main, 'get_current_user');
      return me.project_check_in_enabled === true && me.project_check_in_interval_minutes === 5;
    }, 'check-ins on every 5 minutes, stored');
    await dashboard.keyboard.press('Escape');
    await control.op('input.set', { idleMs: 0, hold: true });
    // Main behind another window, as while the person works elsewhere.
    await main.evaluate(() => {
      document.hasFocus = () => false;
    });
    await main.getByRole('button', { name: 'Start tracking' }).click();
    const running = await waitUntil(async () => (await answerIn(main, 'get_today_time_entries_local', { userId: null })).find((e) => e.is_active), 'the running entry');
    await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
    try {
      await runUntil(main, widget, async () => logs.some((l) => l.startsWith('[NOTIFICATION_RULE] rule:project-checkin:')), 'the check-in rule deciding');
    } catch (e) {
      const me = await answerIn(main, 'get_current_user');
      console.log(logs.filter((l) => !l.startsWith('[SYNC')).slice(-60).join('\n'));
      console.log(JSON.stringify({ enabled: me.project_check_in_enabled, interval: me.project_check_in_interval_minutes, choice: me.project_check_in_choice_at }));
      throw e;
    }
    const form = widget.locator('.widget-layer:not(.is-leaving) .widget-message.is-form');
    await runUntil(main, widget, () => form.isVisible(), 'the check-in form', { step: 200, budgetMs: 60_000 });
    assert.ok(logs.some((l) => l.startsWith('[NOTIFICATION_RULE] rule:project-checkin:widget-delivered')), logs.filter((l) => l.includes('NOTIFICATION_RULE')).join('\n'));
    assert.match(await form.locator('.widget-message__text').textContent(), /^What did you do since \d{1,2}:\d{2}( [AP]M)?\?$/);
    assert.equal(await form.locator('.widget-message__badge').textContent(), 'Check-in');

    const input = form.getByRole('textbox', { name: 'What you did' });
    await input.click();
    await input.pressSequentially('Outline done');
    assert.equal(await form.getAttribute('data-held'), 'true', 'composing holds the card');
    await widgetShots(main, widget, 'widget-cards', 'check-in-form');
    await input.press('Enter');
    const chip = widget.locator('.widget-chip');
    await chip.waitFor();
    assert.match(await chip.textContent(), /^Pinned (to \d{1,2}:\d{2}( [AP]M)?–\d{1,2}:\d{2} [AP]M|at \d{1,2}:\d{2} [AP]M)\.$/);
    await widgetShots(main, widget, 'widget-cards', 'check-in-pinned');

    const day = await main.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    const note = await waitUntil(async () => {
      const rows = await answerIn(main, 'get_workbook_notes_range_local', { userId: null, startDate: day, endDate: day });
      return rows.find((n) => n.body === 'Outline done') ?? null;
    }, 'the check-in note stored');
    assert.equal(note.source, 'check_in');
    assert.equal(note.time_entry_id, running.id);
    const answered = await widget.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'widget:action').map((m) => m.payload.actionId));
    assert.deepEqual(answered, ['checkin-noted']);
  });
});
