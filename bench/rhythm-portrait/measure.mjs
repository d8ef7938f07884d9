// Seeds a month of 05:00 starts into a new account's store, opens Your rhythm in the test host's
// Chromium (on the real clock: a pinned page clock would stop performance.now), then times the portrait: the page's own "rhythm:portrait"
// measure (portraitImage alone) and the span from the "rhythm:share-click" mark to
// "rhythm:preview-drawn", over 30 openings of the share dialog.
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { answerIn, onboardedMain, openDashboard, signedInMain, sql, tempHome, withApp } from '../../tests/e2e/harness.js';
import { sessions } from '../../tests/e2e/rhythmSeed.js';
import { figure } from '../figures.mjs';

process.env.TZ = 'UTC';
const ROUNDS = 30;
const FRAME_MS = 16;
const home = tempHome();
let user;
let owner;
await withApp({ name: 'rhythm-portrait seed' }, async (app) => {
  const main = app.pages.get('main');
  ({ user } = await onboardedMain(app, main, { prefix: 'bench-rhythm' }));
  owner = await answerIn(main, 'get_canonical_user_id', {}, { activeUser: true });
}, { home });
const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
sql(db, ['BEGIN;', ...sessions(owner, null, Array.from({ length: 30 }, (_, n) => n)), 'COMMIT;'].join('\n'));

const portrait = [];
const toPreview = [];
await withApp({ name: 'rhythm-portrait' }, async (app) => {
  const main = app.pages.get('main');
  await signedInMain(app.control, main, { user, onboard: false });
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  const dashboard = await openDashboard(app, { page: 'rhythm' });
  const share = dashboard.getByRole('button', { name: 'Share', exact: true });
  await share.waitFor();
  const dialog = dashboard.getByRole('dialog', { name: 'Share your portrait' });
  // One opening first, so the fonts and the dialog's modules are in before anything is timed.
  for (let round = -1; round < ROUNDS; round++) {
    await dashboard.evaluate(() => performance.clearMarks() || performance.clearMeasures());
    await share.click();
    await dialog.locator('canvas[data-drawn="true"]').waitFor();
    const times = await dashboard.evaluate(() => {
      const mark = (name) => performance.getEntriesByName(name, 'mark').at(-1)?.startTime;
      return { portrait: performance.getEntriesByName('rhythm:portrait', 'measure').at(-1)?.duration, preview: mark('rhythm:preview-drawn') - mark('rhythm:share-click') };
    });
    if (round >= 0) {
      portrait.push(times.portrait);
      toPreview.push(times.preview);
    }
    await dashboard.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  }
}, { home });

rmSync(home.base, { recursive: true, force: true });

const stats = (list) => {
  if (list.some((value) => !Number.isFinite(value))) throw new Error(`a round was not measured: ${list}`);
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), min: sorted[0] };
};
for (const [label, list] of [['portraitImage alone', portrait], ['Share click to drawn preview', toPreview]]) {
  const { median, p95, min } = stats(list);
  console.log(`  ${label.padEnd(30)} median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, fastest ${min.toFixed(2)} ms; `
    + `beside a ${FRAME_MS} ms frame: ${(median / FRAME_MS).toFixed(2)} frames (${list.length} runs)`);
  // The drawing itself fits a frame; the span from the click holds the dialog's own render and frame.
  if (label === 'portraitImage alone') figure('rhythm portrait: portraitImage alone (ms)', median, FRAME_MS);
}
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
