// The journey's question steps on the real screens, through the test host and the hosted stand-in:
// a new account walks from its first name to the Learn phase, each answer lands in the store where
// it belongs, a reload resumes on the same step, and narrow windows drop the stage and the phases.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { randomUUID } from 'node:crypto';
import { test } from 'node:test';
import {
  CONSENT_VERSION, FIXTURE_PASSWORD, root, shot, signInAccount, signedInMain, sql, tempHome, waitUntil, withApp, withDarkTheme,
} from '../harness.js';
import { dev, newUser } from '../../../hosted/tests/helpers.mjs';
import { WIDE, capsPressed, continueTo, dataDbOf, press, pressDefaultShortcut, stepShown, walkToTimer } from '../journey_kit.js';

const heading = (main) => main.getByRole('heading', { level: 1 });
const activeId = (main) => main.evaluate(() => document.activeElement?.id ?? '');

/** Drags the finish knob of the working-hours track to that many minutes after midnight. */
async function dragFinishTo(main, minutes) {
  const track = await main.locator('.ob-hours__track').boundingBox();
  const at = (value) => track.x + 11 + ((track.width - 22) * value) / 1425;
  const finish = Number(await main.locator('#journey-hours-finish').inputValue());
  const y = track.y + track.height / 2;
  await main.mouse.move(at(finish), y);
  await main.mouse.down();
  await main.mouse.move(at((finish + minutes) / 2), y, { steps: 4 });
  await main.mouse.move(at(minutes), y, { steps: 4 });
  await main.mouse.up();
}

const hoursShown = (main) => main.locator('.ob-hours__head').innerText();

test('a new account walks the questions to the Learn phase, and every answer lands in the store', async (t) => {
  const home = tempHome();
  const user = await newUser('journey');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await main.setViewportSize(WIDE);
      await signedInMain(control, main, { user, onboard: false });

      // No given name: the journey asks for one first, with the account named at its foot.
      await stepShown(main, 'name');
      assert.equal(await heading(main).innerText(), 'What should we call you?');
      await main.getByText(`Signed in as ${user.email}`).waitFor();
      assert.equal(await activeId(main), 'journey-first-name');
      await shot(main, 'journey-name', { settleMs: 600 });
      await press(main, 'Continue');
      await main.getByRole('alert').filter({ hasText: 'Enter your first name.' }).waitFor();
      await main.getByLabel('First name').fill('Ada');
      assert.equal(await main.getByRole('alert').count(), 0, 'a changed answer clears the message');
      await main.getByLabel('First name').press('Enter');
      await stepShown(main, 'source');
      assert.equal(await heading(main).innerText(), 'Welcome, Ada.');
      assert.equal(await main.getByText(/Signed in as/).count(), 0, 'the note shows only on the first step');

      await press(main, 'A friend');
      await main.locator('.ob-stage__snippet').getByText('This is the tracker I told you about.').waitFor();
      await shot(main, 'journey-source', { settleMs: 500 });
      await continueTo(main, 'help');
      await main.getByRole('button', { name: /^Plan my work/ }).click();
      await shot(main, 'journey-help', { settleMs: 500 });
      await continueTo(main, 'work');
      await press(main, 'Design');
      await press(main, 'Freelancer');
      await main.locator('.ob-preview').getByText('Hourly rates switched on').waitFor();
      await shot(main, 'journey-work', { settleMs: 700 });
      await continueTo(main, 'tracker');
      await press(main, 'Clockify');
      await press(main, 'Too manual');
      await shot(main, 'journey-tracker', { settleMs: 1200 });
      await continueTo(main, 'planner');
      await press(main, 'Notion');
      await shot(main, 'journey-planner', { settleMs: 500 });
      await continueTo(main, 'frustrations');
      await press(main, 'Losing focus');
      await shot(main, 'journey-frustrations', { settleMs: 600 });
      await continueTo(main, 'privacy', 'Skip for now');

      // Privacy: unticked, the message and the focus on the box; ticked, on to the schedule.
      await main.getByRole('radio', { name: /^Help improve Zendaro/ }).click();
      await shot(main, 'journey-privacy-light', { settleMs: 900 });
      await withDarkTheme(main, () => shot(main, 'journey-privacy-dark', { settleMs: 400 }));
      await press(main, 'Agree and continue');
      await main.getByRole('alert').filter({ hasText: 'Choose your privacy preference and accept the collection notice.' }).waitFor();
      assert.equal(await activeId(main), 'journey-consent');
      // Narrow: the card comes into the body; narrower, only the current phase shows.
      await main.setViewportSize({ width: 1000, height: 820 });
      await main.locator('.universal-panel__body .ob-privacy.is-inline').waitFor();
      assert.equal(await main.locator('.universal-panel__aside').isVisible(), false);
      await shot(main, 'journey-privacy-1000', { settleMs: 900 });
      await main.setViewportSize({ width: 740, height: 820 });
      await main.waitForFunction(() => [...document.querySelectorAll('.ob-phases__item')].filter((item) => item.offsetParent !== null).length === 1);
      assert.equal(await main.locator('.ob-phases__item.is-current').innerText(), 'Permissions');
      await shot(main, 'journey-privacy-740', { settleMs: 400 });
      await main.setViewportSize(WIDE);
      // The terms open in the reader inside the journey; Escape closes only the reader.
      await main.getByRole('link', { name: 'Terms of Service' }).click();
      const reader = main.locator('dialog[data-legal-document="terms"]');
      await reader.getByRole('heading', { name: 'Terms of Service' }).waitFor();
      await main.keyboard.press('Escape');
      await reader.waitFor({ state: 'detached' });
      await stepShown(main, 'privacy');
      await main.locator('#journey-consent').check();
      await continueTo(main, 'schedule', 'Agree and continue');

      // Schedule: the finish knob dragged to 6 PM.
      assert.match(await hoursShown(main), /9:00 AM[\s\S]*8h window[\s\S]*5:00 PM/);
      await main.locator('.ob-week').getByText('8 hours a day').waitFor();
      await dragFinishTo(main, 1080);
      await main.waitForFunction(() => document.querySelector('.ob-hours__head')?.textContent?.includes('9h window'));
      assert.match(await hoursShown(main), /6:00 PM/);
      await main.locator('.ob-week').getByText('45h a week, across 5 days').waitFor();
      await shot(main, 'journey-schedule-light', { settleMs: 500 });
      await withDarkTheme(main, () => shot(main, 'journey-schedule-dark', { settleMs: 400 }));
      await continueTo(main, 'workspace');
      assert.equal(await main.getByLabel('Workspace name').inputValue(), 'Ada’s workspace');
      // Back saves the schedule as it was left; a reload opens it again with the same hours.
      await press(main, 'Back');
      await stepShown(main, 'schedule');
      await main.reload();
      await stepShown(main, 'schedule');
      assert.match(await hoursShown(main), /9:00 AM[\s\S]*9h window[\s\S]*6:00 PM/);
      await continueTo(main, 'workspace');
      await shot(main, 'journey-workspace', { settleMs: 500 });
      await continueTo(main, 'project');

      // Project: a fixed price without a price is refused, with the focus in the price field.
      await main.getByLabel('Project name').fill('Client site');
      await main.getByRole('radio', { name: /^Fixed price/ }).click();
      assert.equal(await activeId(main), 'journey-rate');
      await press(main, 'Continue');
      await main.getByRole('alert').filter({ hasText: 'Add the project’s price, or choose another billing method.' }).waitFor();
      assert.equal(await activeId(main), 'journey-rate');
      await main.getByLabel('Project price, USD').fill('1500');
      await main.locator('.ob-tree__tag').filter({ hasText: 'Fixed · $1,500' }).waitFor();
      await shot(main, 'journey-project-light', { settleMs: 500 });
      await withDarkTheme(main, () => shot(main, 'journey-project-dark', { settleMs: 400 }));

      // No screen-recording step on Linux: the Learn phase opens at the timer lesson.
      await continueTo(main, 'timer');
      assert.equal(await main.locator('.ob-phases__item.is-current').innerText(), 'Learn');
      await shot(main, 'journey-timer', { settleMs: 400 });
    }, { home });

    const { consentTextHash } = await import('../../../ui/scripts/consentDigest.mjs');
    const digest = consentTextHash(pathToFileURL(join(root, 'ui') + '/'));
    assert.equal(sql(dataDb, `SELECT consent_text_hash FROM privacy_consents_local WHERE policy_version = '${CONSENT_VERSION}'`), digest);
    assert.equal(
      sql(dataDb, 'SELECT display_name, app_tracking_allowed, screen_monitoring_allowed, anonymous_usage, crash_reporting, daily_goal_hours, weekly_goal_hours, monthly_goal_hours FROM user_profile'),
      'Ada|1|1|1|1|9.0|45.0|180.0');
    const schedule = JSON.parse(sql(dataDb, 'SELECT work_schedule FROM user_profile'));
    assert.deepEqual(schedule.monday, { enabled: true, start: '09:00', end: '18:00' });
    assert.deepEqual(schedule.saturday, { enabled: false, start: null, end: null });
    assert.equal(sql(dataDb, "SELECT name, billing_method, rate FROM projects WHERE name = 'Client site'"), 'Client site|fixed|1500.0');
    const keys = sql(dataDb, 'SELECT question_key FROM onboarding_responses_local ORDER BY question_key').split('\n');
    for (const key of ['profile-2-1', 'motivators-5-1', 'tracking-exp-2-2', 'permissions-11-5', 'schedule-11-3', 'onboarding-v3']) {
      assert.ok(keys.includes(key), `the store holds ${key} (it holds ${keys.join(', ')})`);
    }
    const snapshot = JSON.parse(sql(dataDb, "SELECT response_value FROM onboarding_responses_local WHERE question_key = 'onboarding-v3'"));
    assert.equal(snapshot.version, 4);
    assert.equal(snapshot.step, 'timer');
    assert.deepEqual(
      [snapshot.answers.firstName, snapshot.answers.source, snapshot.answers.intents, snapshot.answers.role, snapshot.answers.style, snapshot.answers.tracker,
        snapshot.answers.reason, snapshot.answers.planner, snapshot.answers.privacy, snapshot.answers.end, snapshot.answers.billing, snapshot.answers.rate],
      ['Ada', 'friend', ['planning'], 'Design', 'Freelancer', 'clockify', 'Too manual', 'notion', 'improve', '18:00', 'fixed', '1500']);
    assert.equal(snapshot.answers.projectId, sql(dataDb, "SELECT id FROM projects WHERE name = 'Client site'"));
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('an account with a given name opens at the source step; "Use another account" goes to the door', async (t) => {
  const email = `journey-named-${randomUUID()}@example.com`;
  await dev('users', { email, password: FIXTURE_PASSWORD, user_metadata: { given_name: 'Ada' } });
  const { user } = await signInAccount(email);
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await main.setViewportSize(WIDE);
    await signedInMain(control, main, { user: { id: user.id, email }, onboard: false });
    await stepShown(main, 'source');
    assert.equal(await heading(main).innerText(), 'Welcome, Ada.');
    assert.equal(await main.getByRole('button', { name: 'Back' }).count(), 0);
    await main.getByText(`Signed in as ${email}`).waitFor();
    // A channel typed for YouTube does not outlive a switch to Google and a reload.
    await press(main, 'YouTube');
    await main.getByLabel('Which channel?').fill('Tech Talks');
    await shot(main, 'journey-source-named', { settleMs: 600 });
    await press(main, 'Google');
    assert.equal(await main.getByLabel('Which channel?').count(), 0);
    await continueTo(main, 'help');
    await main.reload();
    await stepShown(main, 'help');
    await press(main, 'Back');
    await stepShown(main, 'source');
    await press(main, 'YouTube');
    assert.equal(await main.getByLabel('Which channel?').inputValue(), '');
    await press(main, 'Use another account');
    await main.locator('[data-auth-step="door"]').waitFor();
  });
});

async function skipLessonsToShortcut(main) {
  await continueTo(main, 'switch', 'Skip for now');
  await continueTo(main, 'widget', 'Skip for now');
  await continueTo(main, 'shortcut', 'Skip for now');
}

const shortcutStatus = (main) => main.locator('.ob-shortcut__status');

// The declared platform of the page, for drawing the macOS step on this machine.
const declarePlatform = (main, platform) => main.evaluate((kind) => {
  if (kind) window.sessionStorage.setItem('e2e-platform', kind);
  else window.sessionStorage.removeItem('e2e-platform');
}, platform);

test('the Learn phase teaches the shortcut by its keys; the macOS permission step draws when declared', async (t) => {
  const home = tempHome();
  const user = await newUser('journey-shortcut');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async ({ control, pages, context }) => {
      await context.addInitScript(() => {
        const kind = window.sessionStorage.getItem('e2e-platform');
        if (kind) window.__ZENDARO__ = { platform: kind };
      });
      const main = pages.get('main');
      await main.setViewportSize(WIDE);
      await signedInMain(control, main, { user, onboard: false });
      await walkToTimer(main);

      // Declared macOS: the permission step comes before the timer. The test host answers
      // "not_required", so the pane's switch is drawn on and the ask is not offered.
      await declarePlatform(main, 'macos');
      await main.reload();
      await stepShown(main, 'timer');
      await continueTo(main, 'mac', 'Back');
      assert.equal(await heading(main).innerText(), 'A little help from macOS.');
      await main.getByText('Window titles will show in your timeline.').waitFor();
      assert.equal(await main.getByRole('button', { name: 'Open System Settings' }).count(), 0);
      assert.equal(await main.locator('.ob-settings-still__switch').getAttribute('data-on'), 'true');
      await shot(main, 'journey-mac-light', { settleMs: 500 });
      await withDarkTheme(main, () => shot(main, 'journey-mac-dark', { settleMs: 400 }));
      await continueTo(main, 'timer');
      await declarePlatform(main, null);
      await main.reload();
      await stepShown(main, 'timer');

      await skipLessonsToShortcut(main);
      assert.equal(await heading(main).innerText(), 'One small shortcut.');
      await main.getByRole('group', { name: 'The shortcut: Control + Alt + Shift + L' }).waitFor();
      assert.equal(await shortcutStatus(main).innerText(), 'Press the keys together to try it.');
      await press(main, 'Continue');
      await main.getByRole('alert').filter({ hasText: 'Try the full shortcut to confirm it, or choose Skip for now.' }).waitFor();
      await shot(main, 'journey-shortcut-before-light', { settleMs: 400 });
      await withDarkTheme(main, () => shot(main, 'journey-shortcut-before-dark', { settleMs: 400 }));

      assert.deepEqual(await pressDefaultShortcut(main), [
        [true, false, false, false],
        [true, true, false, false],
        [true, true, true, false],
        [true, true, true, true],
      ]);
      assert.equal(await shortcutStatus(main).innerText(), 'That’s it. From any app, this starts and stops your time.');
      assert.deepEqual(await capsPressed(main), [true, true, true, true], 'the caps stay pressed once done');
      await shot(main, 'journey-shortcut-done-light', { settleMs: 400 });
      await withDarkTheme(main, () => shot(main, 'journey-shortcut-done-dark', { settleMs: 400 }));

      // The checkpoint keeps it: a reload opens the step done, and Continue passes.
      await waitUntil(() => JSON.parse(sql(dataDb, "SELECT response_value FROM onboarding_responses_local WHERE question_key = 'onboarding-v3'")).answers.lesson.shortcutDone === true,
        'the snapshot with the shortcut done');
      await main.reload();
      await stepShown(main, 'shortcut');
      assert.equal(await shortcutStatus(main).innerText(), 'That’s it. From any app, this starts and stops your time.');
      await continueTo(main, 'recap');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('with the shortcut off on this device, "Skip for now" passes without the keys, and the press points to Settings', async (t) => {
  const user = await newUser('journey-shortcut-off');
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await main.setViewportSize(WIDE);
    await signedInMain(control, main, { user, onboard: false });
    await main.evaluate(() => window.localStorage.setItem('zendaro:global-shortcut-enabled', '0'));
    await walkToTimer(main);
    await skipLessonsToShortcut(main);
    assert.equal(await shortcutStatus(main).innerText(), 'Your shortcut is off on this computer. Press the keys together to learn them.');
    await continueTo(main, 'recap', 'Skip for now');
    await continueTo(main, 'shortcut', 'Back');
    await pressDefaultShortcut(main);
    assert.equal(await shortcutStatus(main).innerText(), 'That’s the one. Turn it on in Settings → Tracking to use it from any app.');
    await shot(main, 'journey-shortcut-off-done', { settleMs: 400 });
  });
});
