// The Your rhythm page over three histories written into the active profile's store while the
// host is down, each run adding to the one before: 3 tracked days of all time (the name still
// taking shape, four cards open), then 9 of all time with only 4 in the last 28 (not enough recent
// days), then a month of 05:00 starts (the early riser with its rule, chips, Share and the week tab).
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { TODAY_MS, sessions } from '../rhythmSeed.js';
import { answerIn, installClock, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

// The page's clock is pinned to 14:00 of today.
const PINNED = TODAY_MS + 14 * 3_600_000;
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, n) => from + n);

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

async function portraitShots(dashboard, name) {
  for (const theme of ['light', 'dark']) {
    await setTheme(dashboard, theme);
    await dashboard.mouse.move(5, 5);
    await shot(dashboard, `rhythm-${name}-${theme}`, { heading: 'Your rhythm', settleMs: 300 });
    // The cards below the top row, with their locks.
    await dashboard.locator('.nl-rhythm-card[data-card="notes"]').scrollIntoViewIfNeeded();
    await shot(dashboard, `rhythm-${name}-cards-${theme}`, { settleMs: 200 });
    await dashboard.locator('#page-content h1').scrollIntoViewIfNeeded();
  }
  await setTheme(dashboard, 'light');
}

// The journey as saved on finishing, with a working day planned 09:00–17:30, Monday to Friday.
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const plannedJourney = () => {
  const journey = JSON.parse(readFileSync(join(root, 'ui', 'src', 'onboarding', 'model', 'fixtures', 'savedJourney.json'), 'utf8'));
  journey.answers = { ...journey.answers, start: '09:00', end: '17:30', days: ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'] };
  return journey;
};

// Opens the dashboard on the page with the page clock pinned, once the portrait has measured.
async function rhythmPage(app, user, page = 'rhythm', { plan = false } = {}) {
  const main = app.pages.get('main');
  await signedInMain(app.control, main, { user, onboard: false });
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  if (plan) {
    await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-gate') === 'resolved');
    await answerIn(main, 'save_onboarding_response', { questionKey: 'onboarding-v3', value: plannedJourney() }, { activeUser: true });
  }
  await installClock(app, { time: new Date(PINNED) });
  await app.context.clock.setFixedTime(new Date(PINNED));
  const dashboard = await openDashboard(app, { page });
  await dashboard.locator('#page-content h1').filter({ hasText: 'Your rhythm' }).waitFor();
  await dashboard.getByRole('tabpanel').waitFor();
  return dashboard;
}

const lockedCards = (dashboard) => dashboard.locator('.nl-rhythm-card.is-locked[data-card]').evaluateAll((cards) => cards.map((c) => c.dataset.card));
const openCards = (dashboard) => dashboard.locator('.nl-rhythm-card:not(.is-locked)[data-card]').evaluateAll((cards) => cards.map((c) => c.dataset.card));

test('Your rhythm opens its cards by tracked day, names the pattern from day 7 and says when recent days are too few', async (t) => {
  const home = tempHome();
  try {
    let user;
    let owner;
    let projectId;
    await withApp({ name: `${t.name} seed` }, async (app) => {
      const main = app.pages.get('main');
      ({ user } = await onboardedMain(app, main, { prefix: 'rhythm' }));
      const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
      owner = await call('get_canonical_user_id');
      projectId = (await call('create_project_local', { name: 'Deep Work', color: '#e9a45a', billingMethod: 'none' })).id;
    }, { home });
    const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
    const seed = (offsets) => sql(db, ['BEGIN;', ...sessions(owner, projectId, offsets), 'COMMIT;'].join('\n'));

    // 3 tracked days of all time.
    seed([0, 1, 2]);
    await withApp(t, async (app) => {
      const dashboard = await rhythmPage(app, user);
      const profile = dashboard.getByRole('region', { name: 'Your rhythm portrait' });
      await profile.getByRole('heading', { name: 'Your rhythm is taking shape' }).waitFor();
      await profile.getByText('3 of 7 tracked days').waitFor();
      assert.deepEqual(await openCards(dashboard), ['apps', 'week', 'hours', 'stretch']);
      assert.deepEqual(await lockedCards(dashboard), ['breaks', 'ritual', 'context', 'peak', 'projects', 'weekday', 'notes']);
      const next = dashboard.getByRole('region', { name: 'Next unlock' });
      await next.getByRole('heading', { name: 'Break rhythm' }).waitFor();
      await next.getByText('Day 4 · Unlocks after 1 more tracked day').waitFor();
      await dashboard.getByRole('region', { name: 'Break rhythm: unlocks after 1 more tracked day' }).getByText('Opens on tracked day 4').waitFor();
      const shareButton = dashboard.getByRole('button', { name: 'Share', exact: true });
      assert.equal(await shareButton.isDisabled(), true);
      assert.equal(await dashboard.locator('.nl-rhythm-share').getAttribute('title'), 'Your portrait can be shared once its name appears, on tracked day 7');
      await portraitShots(dashboard, 'three-days');
    }, { home });

    // 9 tracked days of all time, only 4 of them in the last 28.
    seed([3, 40, 41, 42, 43, 44]);
    await withApp(t, async (app) => {
      const dashboard = await rhythmPage(app, user);
      const profile = dashboard.getByRole('region', { name: 'Your rhythm portrait' });
      await profile.getByRole('heading', { name: 'Not enough recent days' }).waitFor();
      await profile.getByText('Too few recent days to name a pattern.').waitFor();
      await profile.getByText('A name needs at least 5 tracked days in the last 28. Track a few more and it comes back.').waitFor();
      assert.equal(await dashboard.getByRole('button', { name: 'Share', exact: true }).isDisabled(), true);
      await profile.getByRole('button', { name: 'How a name is chosen' }).click();
      await dashboard.getByRole('dialog', { name: 'How a name is chosen' }).getByText(/^Twelve patterns, each with a published rule\./).waitFor();
      await dashboard.keyboard.press('Escape');
      assert.deepEqual(await lockedCards(dashboard), ['weekday', 'notes']);
      await dashboard.getByRole('region', { name: 'Next unlock' }).getByRole('heading', { name: 'Busiest weekday' }).waitFor();
      await portraitShots(dashboard, 'few-recent');
    }, { home });

    // A month of 05:00 starts: every day of the last 28 tracked, against a plan of 09:00–17:30 on weekdays.
    seed(range(4, 27).concat(range(28, 33)));
    await withApp(t, async (app) => {
      const dashboard = await rhythmPage(app, user, 'rhythm', { plan: true });
      const profile = dashboard.getByRole('region', { name: 'Your rhythm portrait' });
      await profile.getByRole('heading', { name: 'Early Riser' }).waitFor();
      await profile.getByText('First light, first work.').waitFor();
      await profile.getByText('Your days usually begin around 5:00 AM.').waitFor();
      const chips = profile.getByRole('list', { name: 'Measured over the last 28 days' });
      assert.deepEqual(await chips.getByRole('listitem').allTextContents(), ['28 of 28 days tracked', 'Also Morning Peaker', 'Also Steady Keeper']);
      assert.equal(await dashboard.getByRole('button', { name: 'Share', exact: true }).isEnabled(), true);
      await dashboard.getByText(`Last 28 days · `, { exact: false }).waitFor();
      assert.deepEqual(await lockedCards(dashboard), []);
      await dashboard.getByRole('region', { name: 'Next unlock' }).getByRole('heading', { name: 'Everything is open' }).waitFor();
      const card = (title) => dashboard.getByRole('region', { name: title, exact: true });
      await card('Most used apps').getByText("100% of your app time · 28h").waitFor();
      const hours = card('Start and wrap-up');
      assert.match(await hours.innerText(), /Starts around\s+5:00 AM\s+Wraps up around\s+6:00 AM/);
      await hours.getByText('Over 28 tracked days in the last 28.').waitFor();
      await card('Longest stretch').getByText('1h', { exact: true }).waitFor();
      await card('Your first hour').getByText('First on 28 of 28 tracked days · usually from 5:00 AM').waitFor();
      await card('Peak time & place').getByText('Most days, 4:00–6:00 AM').waitFor();
      await card('Your main project').getByText('Deep Work').waitFor();
      await card('Busiest weekday').getByText(/^\w+days$/).waitFor();
      await card('Notes you keep').getByText('No notes in the last 28 days. A note you add while tracking shows here.').waitFor();
      const plan = card('Measured against your plan');
      await plan.getByText('9:00 AM–5:30 PM').waitFor();
      await plan.getByText('Mon–Fri').waitFor();
      await plan.getByText('5:00–6:00 AM').waitFor();
      await plan.getByText('about 7.0 days a week').waitFor();
      await plan.getByText('You start about 4h earlier than planned.').waitFor();
      await portraitShots(dashboard, 'month');

      await profile.getByRole('button', { name: 'Why this name' }).click();
      const why = dashboard.getByRole('dialog', { name: 'Why "Early Riser"' });
      await why.getByText('Your typical first start is before 8:00 AM.').waitFor();
      await shot(dashboard, 'rhythm-month-why', { heading: 'Your rhythm' });
      await dashboard.keyboard.press('Escape');
      await why.waitFor({ state: 'detached' });

      // The second tab replaces the route; opened at "rhythm/week" the page starts on it.
      await dashboard.getByRole('tab', { name: 'Your week' }).click();
      await dashboard.waitForFunction(() => document.querySelector('.nl-shell')?.getAttribute('data-route') === 'rhythm/week');
      await dashboard.getByRole('heading', { name: 'Seven days, side by side' }).waitFor();
      await dashboard.getByText(/^Last 7 days · /).waitFor();
      const week = dashboard.getByRole('region', { name: 'Your week', exact: true });
      const dayCards = week.getByRole('listitem').filter({ has: dashboard.locator('.nl-hour-bars') });
      assert.equal(await dayCards.count(), 7);
      const today = week.locator('.nl-rhythm-day.is-today');
      assert.match(await today.getAttribute('aria-label'), /^\w+day \d+ \w+: 1h tracked, 5:00–6:00 AM$/);
      await today.getByText('Today').waitFor();
      await week.getByRole('heading', { name: 'What repeated' }).waitFor();
      await week.getByText('Every tracked day began at 5:00 AM.').waitFor();
      await week.getByText('Code opened 7 of 7 tracked days.').waitFor();
      await today.locator('[data-hour="5"]').hover();
      await today.locator('.nl-rhythm-readout').getByText('5 AM · 60m active').waitFor();
      for (const theme of ['light', 'dark']) {
        await setTheme(dashboard, theme);
        await today.locator('[data-hour="5"]').hover();
        await shot(dashboard, `rhythm-week-${theme}`, { heading: 'Your rhythm', settleMs: 300 });
      }
      await setTheme(dashboard, 'light');
      await today.locator('[data-hour="12"]').hover();
      await today.locator('.nl-rhythm-readout').getByText('12 PM · no activity').waitFor();
      await dashboard.mouse.move(5, 5);
      await today.locator('.nl-rhythm-readout').getByText('5:00–6:00 AM').waitFor();
      await dashboard.getByRole('tab', { name: 'Portrait' }).click();
      await dashboard.waitForFunction(() => document.querySelector('.nl-shell')?.getAttribute('data-route') === 'rhythm');
      await dashboard.getByRole('region', { name: 'Your rhythm portrait' }).waitFor();

      // Share: the preview in each theme, the switch that adds the facts, and a copy through the shell's clipboard.
      const shareButton = dashboard.getByRole('button', { name: 'Share', exact: true });
      const dialog = dashboard.getByRole('dialog', { name: 'Share your portrait' });
      const preview = dialog.getByRole('img', { name: 'Preview of the image you would share' });
      const drawing = () => preview.evaluate((canvas) => canvas.toDataURL('image/png'));
      const sources = {};
      for (const theme of ['dark', 'light']) {
        await setTheme(dashboard, theme);
        await shareButton.click();
        await dialog.locator('canvas[data-drawn="true"]').waitFor();
        sources[theme] = await drawing();
        await shot(dashboard, `rhythm-share-${theme}`, { settleMs: 300 });
        if (theme === 'dark') {
          await dashboard.keyboard.press('Escape');
          await dialog.waitFor({ state: 'detached' });
        }
      }
      // Each theme's panel colour fills the image.
      assert.notEqual(sources.dark, sources.light);
      await dialog.getByText('An image of your name and its pattern, made on this device. Nothing is uploaded.').waitFor();
      // The whole image, shown at 264 × 139.
      assert.deepEqual(await preview.evaluate((canvas) => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]), [1200, 630, 264, 139]);
      await dialog.getByText('No project, app or hour totals are included.').waitFor();
      // The desktop host offers only the copy.
      assert.equal(await dialog.getByRole('button', { name: 'Save image' }).count(), 0);
      const factsSwitch = dialog.getByRole('switch', { name: 'Add the three measured facts' });
      assert.equal(await factsSwitch.getAttribute('aria-checked'), 'false');
      // The facts line is drawn into a band of the image that stays empty without it.
      const inkInFactsBand = () => preview.evaluate((canvas) => {
        const band = canvas.getContext('2d').getImageData(84, 470, 900, 40).data;
        let differing = 0;
        for (let at = 0; at < band.length; at += 4) {
          if (Math.abs(band[at] - band[0]) + Math.abs(band[at + 1] - band[1]) + Math.abs(band[at + 2] - band[2]) > 60) differing++;
        }
        return differing;
      });
      assert.equal(await inkInFactsBand(), 0);
      await factsSwitch.click();
      assert.equal(await factsSwitch.getAttribute('aria-checked'), 'true');
      await waitUntil(async () => (await drawing()) !== sources.light, 'the portrait redrawn with the facts');
      assert.ok(await inkInFactsBand() > 200, 'the facts line is drawn');
      await shot(dashboard, 'rhythm-share-facts', { settleMs: 200 });
      await dialog.getByRole('button', { name: 'Copy image' }).click();
      await dialog.getByText('Copied. Paste it wherever you like.').waitFor();
      const copied = await app.control.op('clipboard.dump');
      assert.equal(copied.width, 1200);
      assert.equal(copied.height, 630);
      assert.ok(copied.bytes > 10_000, `a whole PNG (${copied.bytes} bytes)`);
      await dashboard.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }, { home });

    await withApp(t, async (app) => {
      const dashboard = await rhythmPage(app, user, 'rhythm/week');
      assert.equal(await dashboard.getByRole('tab', { name: 'Your week' }).getAttribute('aria-selected'), 'true');
      await dashboard.getByRole('heading', { name: 'Seven days, side by side' }).waitFor();
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
