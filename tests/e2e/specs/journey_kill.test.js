// The test host SIGKILLed with the journey's practice running, then started again on the same data
// folder: the start-up repair closes the practice entry, the journey reopens on the lesson it was on
// with the candle lit, and the next load counts the killed entry's seconds into the practice.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { DEADLINE_MS, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';
import { WIDE, dataDbOf, part, press, revealToCandle, savedSnapshot, stepShown, walkToTimer } from '../journey_kit.js';

test('a host killed mid-practice loses nothing: the entry is repaired and its seconds come back to the practice', async (t) => {
  const home = tempHome();
  const user = await newUser('lesson-kill');
  const dataDb = dataDbOf(home, user.id);
  try {
    let entryId = null;
    let killedOn = null;
    await withApp(t, async ({ host, control, pages }) => {
      const main = pages.get('main');
      await main.setViewportSize(WIDE);
      await signedInMain(control, main, { user, onboard: false });
      await walkToTimer(main);
      await revealToCandle(main);
      await part(main, 'tp-core').click();
      entryId = await waitUntil(() => sql(dataDb, 'SELECT id FROM time_entries WHERE end_time IS NULL AND is_active = 1') || null, 'the practice entry open');
      // Reduced motion: the journey moves on by itself 1.6 s after the candle is lit.
      await stepShown(main, 'switch');
      await waitUntil(() => savedSnapshot(dataDb).step === 'switch', 'the move saved');
      // The tracker's first checkpoint gives the entry a stored length to be repaired to.
      await waitUntil(() => Number(sql(dataDb, `SELECT productive_time + idle_time + break_time FROM time_entries WHERE id = '${entryId}'`)) > 0,
        'the practice checkpointed');
      killedOn = await main.locator('[data-journey-step]').getAttribute('data-journey-step');
      process.kill(host.pid, 'SIGKILL');
      let timer;
      const outcome = await Promise.race([host.exited, new Promise((done) => { timer = setTimeout(() => done(null), DEADLINE_MS); })]);
      clearTimeout(timer);
      assert.equal(outcome?.signal, 'SIGKILL', 'the host was killed');
    }, { home });

    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await main.setViewportSize(WIDE);
      assert.equal(sql(dataDb, `SELECT is_active || ' ' || (end_time IS NOT NULL) || ' ' || status FROM time_entries WHERE id = '${entryId}'`), '0 1 FINALIZED',
        'the start-up repair closed the practice entry');
      const stored = Number(sql(dataDb, `SELECT duration FROM time_entries WHERE id = '${entryId}'`));
      assert.ok(stored > 0, `the repaired entry kept ${stored} s`);

      await signedInMain(control, main, { user, onboard: false });
      await stepShown(main, killedOn);
      // A move saves the loaded answers: the practice seconds hold the killed entry's.
      await press(main, 'Back');
      await stepShown(main, 'timer');
      const snapshot = await waitUntil(() => {
        const saved = savedSnapshot(dataDb);
        return saved.step === 'timer' ? saved : null;
      }, 'the move back saved');
      assert.equal(snapshot.answers.lesson.lit, true, 'the candle is still lit');
      assert.ok(snapshot.answers.practiceSeconds >= stored,
        `the practice holds ${snapshot.answers.practiceSeconds} s, at least the entry's ${stored} s`);
      assert.equal(sql(dataDb, 'SELECT count(*) FROM time_entries WHERE end_time IS NULL'), '0', 'nothing was started again');
      await main.locator('.tl-popup.is-returning').waitFor();
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
