// The onboarding store as the journey and the re-consent screen use it: a saved journey comes back
// as the text the journey model's fixture holds, byte for byte; an agreement given on the re-consent
// screen is stored with the build's digest of the notice wording.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  answerIn, assertCurrentConsentStored, CONSENT_VERSION, root, routedTo, shot, signedInMain, sql, tempHome, withApp,
} from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';

const OLDER_VERSION = '2026-06-01-v3';

const SNAPSHOT_KEY = 'onboarding-v3';
const savedJourney = readFileSync(join(root, 'ui', 'src', 'onboarding', 'model', 'fixtures', 'savedJourney.json'), 'utf8');

// The stored answer of a key, as the text of what load_onboarding_progress answered in the page.
const storedText = (page, key) => page.evaluate(async (wanted) => {
  const reply = await window.__e2e.invoke('load_onboarding_progress');
  if (!reply.ok) throw new Error(reply.error);
  const found = reply.value.responses.find((response) => response.question_key === wanted);
  return found ? JSON.stringify(found.response_value) : null;
}, key);

test('a saved journey snapshot comes back as the model fixture, keys sorted by the store', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await routedTo(main, 'hook-0-0');
    // Sent in another key order than the store keeps, as the journey writes it.
    const snapshot = JSON.parse(savedJourney);
    const { answers, ...rest } = snapshot;
    const reordered = { step: rest.step, version: rest.version, answers: Object.fromEntries(Object.entries(answers).reverse()) };
    await answerIn(main, 'save_onboarding_response', { questionKey: SNAPSHOT_KEY, value: reordered });
    assert.equal(await storedText(main, SNAPSHOT_KEY), savedJourney);
  });
});

const popup = (main) => main.getByRole('region', { name: 'Zendaro tracking popup' });
const reconsentFlag = (main) => main.locator('.startup-root').getAttribute('data-reconsent');

test('an agreement on the re-consent screen stores this build\'s version with the digest of its wording', async (t) => {
  const home = tempHome();
  const user = await newUser('reconsent');
  const dataDb = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', user.id, 'data.db');
  try {
    // An account onboarded on this device, agreed to this build's notice.
    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user });
      // Written once the routing has settled, so no screen it saves as progress comes after them.
      await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-gate') === 'resolved');
      await answerIn(main, 'save_onboarding_response', { questionKey: SNAPSHOT_KEY, value: JSON.parse(savedJourney) });
      await answerIn(main, 'mark_onboarding_complete');
      await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:earlier-build' });
      await main.reload();
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
      assert.equal(await reconsentFlag(main), 'false');
    }, { home });

    // While the app is closed, its agreement becomes one to an older notice.
    sql(dataDb, `UPDATE privacy_consents_local SET policy_version = '${OLDER_VERSION}';
      UPDATE user_profile SET privacy_consent_data = json_object('accepted_at', '2026-06-01T00:00:00+00:00',
        'consent_text_hash', 'sha256:older', 'policy_version', '${OLDER_VERSION}');`);
    // The account's profile too, which the next start's restore pulls.
    const older = await user.client.from('profiles').update({ privacy_consent_data: { accepted_at: '2026-06-01T00:00:00+00:00',
      consent_text_hash: 'sha256:older', policy_version: OLDER_VERSION } }).eq('auth_user_id', user.id);
    assert.equal(older.error, null, JSON.stringify(older.error));

    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-reconsent') === 'true');
      const agree = main.getByRole('button', { name: 'Agree and continue' });
      await agree.waitFor();
      await shot(main, 'onboarding-reconsent');
      await main.locator('#reconsent-agree').check();
      await agree.click();
      await popup(main).waitFor();
      assert.equal(await reconsentFlag(main), 'false');
    }, { home });

    await assertCurrentConsentStored(dataDb, OLDER_VERSION);

    // A relaunch opens the tracking popup: the agreement counts.
    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
      assert.equal(await reconsentFlag(main), 'false');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
