// Steps the journey's e2e files share: walking the questions on the screens, and the timer lesson's
// stages up to the candle.
import { join } from 'node:path';
import { runClock, sql } from './harness.js';

export const WIDE = { width: 1280, height: 820 };
export const dataDbOf = (home, userId) => join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', userId, 'data.db');
export const stepShown = (main, step) => main.locator(`[data-journey-step="${step}"]`).waitFor();
export const press = (main, name) => main.getByRole('button', { name, exact: true }).click();

export async function continueTo(main, step, name = 'Continue') {
  await press(main, name);
  await stepShown(main, step);
}

/** A new account's quickest walk through the questions, on the screens, to the timer lesson. */
export async function walkToTimer(main) {
  await stepShown(main, 'name');
  await main.getByLabel('First name').fill('Ada');
  await continueTo(main, 'source');
  await press(main, 'A friend');
  await continueTo(main, 'help');
  await main.getByRole('button', { name: /^See where time goes/ }).click();
  await continueTo(main, 'work');
  await press(main, 'Design');
  await press(main, 'Employee');
  await continueTo(main, 'tracker');
  await press(main, 'Clockify');
  await press(main, 'Too manual');
  await continueTo(main, 'frustrations');
  await continueTo(main, 'privacy', 'Skip for now');
  await main.getByRole('radio', { name: /^Help improve Zendaro/ }).click();
  await main.locator('#journey-consent').check();
  await continueTo(main, 'schedule', 'Agree and continue');
  await continueTo(main, 'workspace');
  await continueTo(main, 'project');
  await main.getByLabel('Project name').fill('Client site');
  await continueTo(main, 'timer');
}

export const savedSnapshot = (dataDb) =>
  JSON.parse(sql(dataDb, "SELECT response_value FROM onboarding_responses_local WHERE question_key = 'onboarding-v3'"));

export const lessonStage = (main) => main.locator('[data-lesson="timer"]').getAttribute('data-stage');
export const part = (main, name) => main.locator(`[data-tp~="${name}"]`);
export const pointerLabel = (main) => main.locator('.tl-pointer__label');

/**
 * Waits until `check` holds; with the page clock installed, the clock runs 250 ms between looks, so
 * the lesson's 200 ms measuring and its delays move on.
 */
export async function until(main, check, what, { clock = false, tries = 120 } = {}) {
  for (let attempt = 0; attempt < tries; attempt += 1) {
    if (await check()) return;
    if (clock) await runClock(main, 250);
    else await main.waitForTimeout(250);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function atStage(main, stage, options) {
  await until(main, async () => (await lessonStage(main)) === String(stage), `the lesson at stage ${stage}`, options);
}

export async function pointerSays(main, text, options) {
  await until(main, async () => (await pointerLabel(main).innerText().catch(() => '')) === text, `the pointer saying "${text}"`, options);
}

/**
 * The lesson's stages on the screen, 0 to 4: the project, the total's "Got it", a preset, the
 * timers' "Got it". `each(stage)` runs at each stage once its guide shows.
 */
export async function revealToCandle(main, { clock = false, each = async () => {} } = {}) {
  const options = { clock };
  await atStage(main, 0, options);
  await pointerSays(main, 'Pick your project', options);
  await each(0);
  await part(main, 'tp-project').click();
  await pointerSays(main, 'Choose your project', options);
  await each('0-picker');
  await part(main, 'tp-picker-list').getByRole('menuitemradio', { name: /Client site/ }).click();
  await atStage(main, 1, options);
  await until(main, () => main.getByRole('button', { name: 'Got it' }).isVisible(), 'the total\'s tag', options);
  await each(1);
  await press(main, 'Got it');
  await atStage(main, 2, options);
  await pointerSays(main, 'Choose how you like to work', options);
  await each(2);
  await part(main, 'tp-template').click();
  await pointerSays(main, 'Pick a rhythm', options);
  await each('2-presets');
  await part(main, 'tp-presets').getByRole('button').first().click();
  await atStage(main, 3, options);
  await until(main, () => main.getByRole('button', { name: 'Got it' }).isVisible(), 'the timers\' tag', options);
  await each(3);
  await press(main, 'Got it');
  await atStage(main, 4, options);
  await pointerSays(main, 'Click the candle to light it', options);
  await each(4);
}
