// The re-consent screen through the test host and the hosted stand-in: an onboarded account whose
// stored agreement is to an older notice reads both documents, agrees and lands on the tracking
// popup for good; the routing by what is stored; the set-up screen after a sign-in on the door;
// and the door's showcase.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  answerIn, assertCurrentConsentStored, CONSENT_VERSION, DEADLINE_MS, FIXTURE_PASSWORD, outputDir, root, routedTo, shot, signedInMain, sql, tempHome, waitUntil,
  withApp, withDarkTheme,
} from '../harness.js';
import { dev, newUser } from '../../../hosted/tests/helpers.mjs';

const OLDER_VERSION = '2026-06-01-v3';
const AUTH_ROUTE = '**/auth/v1/**';
const WIDE = { width: 760, height: 760 };

const dataDbOf = (base, userId) => join(base, 'Zendaro', 'profiles', userId, 'data.db');
const popup = (main) => main.getByRole('region', { name: 'Zendaro tracking popup' });
const reconsent = (main) => main.locator('.ob-reconsent');
const reconsentFlag = (main) => main.locator('.startup-root').getAttribute('data-reconsent');
const heading = (main) => main.getByRole('heading', { level: 1 });
const activeId = (main) => main.evaluate(() => document.activeElement?.id ?? '');

/** Turns every stored agreement of the profile into one to an older notice. */
const agreeToOlderNotice = (dataDb, userId) => sql(dataDb, `
  DELETE FROM privacy_consents_local;
  INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash)
    VALUES ('${randomUUID()}', '${userId}', '${OLDER_VERSION}', '2026-06-01T00:00:00+00:00', 'sha256:older');
  UPDATE user_profile SET privacy_consent_data = json_object('accepted_at', '2026-06-01T00:00:00+00:00',
    'consent_text_hash', 'sha256:older', 'policy_version', '${OLDER_VERSION}');`);

const savedJourney = readFileSync(join(root, 'ui', 'src', 'onboarding', 'model', 'fixtures', 'savedJourney.json'), 'utf8');

/** Main signed in to a stand-in account whose journey on this device is finished; answers the user. */
async function onboardedAccount(control, main, options) {
  const { user } = await signedInMain(control, main, { ...options, onboard: false });
  // Written once the routing has settled, so no screen it saves as progress comes after them.
  await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-gate') === 'resolved');
  await answerIn(main, 'save_onboarding_response', { questionKey: 'onboarding-v3', value: JSON.parse(savedJourney) });
  await answerIn(main, 'mark_onboarding_complete');
  return user;
}

test('an agreement to an older notice: read, refuse, fail, retry, agree, and the popup for good', async (t) => {
  const home = tempHome();
  const user = await newUser('reconsent-walk');
  const dataDb = dataDbOf(home.env.XDG_DATA_HOME, user.id);
  try {
    await withApp(t, async ({ control, pages }) => {
      await onboardedAccount(control, pages.get('main'), { user });
    }, { home });
    agreeToOlderNotice(dataDb, user.id);

    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await main.setViewportSize(WIDE);
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await reconsent(main).waitFor();
      assert.equal(await reconsentFlag(main), 'true');
      assert.equal(await heading(main).textContent(), 'We’ve updated our privacy notice.');
      await main.getByText(`Signed in as ${user.email}`).waitFor();
      assert.equal(await popup(main).count(), 0);
      await shot(main, 'reconsent-light', { settleMs: 800 });
      await withDarkTheme(main, () => shot(main, 'reconsent-dark', { settleMs: 400 }));

      // Unticked: the error, with the focus on the box.
      await main.getByRole('button', { name: 'Agree and continue' }).click();
      await main.getByRole('alert').filter({ hasText: 'Tick the box to agree, or sign out.' }).waitFor();
      assert.equal(await activeId(main), 'reconsent-agree');

      // The terms in the reader; Escape closes only the reader, and the focus goes back to the link.
      const terms = main.getByRole('link', { name: 'Terms of Service' });
      await terms.click();
      const reader = main.locator('dialog[data-legal-document="terms"]');
      await reader.getByRole('heading', { name: 'Terms of Service' }).waitFor();
      await shot(main, 'reconsent-reader', { settleMs: 400 });
      await main.keyboard.press('Escape');
      await reader.waitFor({ state: 'detached' });
      await main.waitForFunction(() => document.activeElement?.textContent === 'Terms of Service');
      await reconsent(main).waitFor();
      assert.equal(await popup(main).count(), 0);

      // A store that refuses the agreement: the save-failed text, and "Try again" once it accepts.
      sql(dataDb, `CREATE TRIGGER e2e_refuse_consent BEFORE INSERT ON privacy_consents_local
        BEGIN SELECT RAISE(ABORT, 'e2e refuses the consent'); END;`);
      await main.locator('#reconsent-agree').check();
      assert.equal(await main.getByRole('alert').count(), 0);
      await main.getByRole('button', { name: 'Agree and continue' }).click();
      await main.getByRole('alert').filter({ hasText: 'Couldn’t save your agreement. Try again.' }).waitFor();
      assert.notEqual(await activeId(main), 'reconsent-agree');
      sql(dataDb, 'DROP TRIGGER e2e_refuse_consent;');
      await main.getByRole('button', { name: 'Try again' }).click();
      await popup(main).waitFor();
      assert.equal(await reconsentFlag(main), 'false');
    }, { home });

    await assertCurrentConsentStored(dataDb, OLDER_VERSION);

    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
      assert.equal(await reconsentFlag(main), 'false');
      assert.equal(await reconsent(main).count(), 0);
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('"Sign out" on the re-consent screen goes to the sign-in door', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const user = await onboardedAccount(control, main, { prefix: 'reconsent-out' });
    // Onboarded with no agreement to this build's notice: the next start asks.
    await main.reload();
    await reconsent(main).waitFor();
    await main.getByText(`Signed in as ${user.email}`).waitFor();
    await main.getByRole('button', { name: 'Sign out' }).click();
    await main.locator('[data-auth-step="door"]').waitFor();
    assert.equal(await reconsentFlag(main), 'false');
    assert.equal(await popup(main).count(), 0);
  });
});

// What is stored decides the route. Each row is its own account on a fresh data folder, changed by
// the sqlite3 shell after the app linked it, then started again.
const ROWS = [
  {
    name: 'only an older version', route: 're-consent',
    store: (db, id) => agreeToOlderNotice(db, id),
  },
  {
    name: 'this version in the profile column only', route: 'popup',
    store: (db) => sql(db, `DELETE FROM privacy_consents_local;
      UPDATE user_profile SET privacy_consent_data = json_object('accepted_at', '2026-10-02T00:00:00+00:00',
        'consent_text_hash', 'sha256:another-build', 'policy_version', '${CONSENT_VERSION}');`),
  },
  {
    name: 'a row of this version, column "{}"', route: 'popup',
    store: (db, id) => sql(db, `DELETE FROM privacy_consents_local;
      INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash)
        VALUES ('${randomUUID()}', '${id}', '${CONSENT_VERSION}', '2026-10-02T00:00:00+00:00', 'sha256:another-build');
      UPDATE user_profile SET privacy_consent_data = '{}';`),
  },
  {
    name: 'an older version on a linked device with the stand-in unreachable', route: 're-consent', offline: true,
    store: (db, id) => agreeToOlderNotice(db, id),
  },
];

for (const row of ROWS) {
  test(`stored consent: ${row.name} → ${row.route}`, async (t) => {
    await withApp(t, async ({ host, control, pages }) => {
      const main = pages.get('main');
      const user = await onboardedAccount(control, main, { prefix: 'consent-row' });
      row.store(dataDbOf(join(host.base, 'data'), user.id), user.id);
      if (row.offline) await main.route(AUTH_ROUTE, (route) => route.abort('internetdisconnected'));
      await main.reload();
      await routedTo(main, 'tracking');
      if (row.route === 'popup') {
        await popup(main).waitFor();
        assert.equal(await reconsent(main).count(), 0);
      } else {
        await reconsent(main).waitFor();
        assert.equal(await popup(main).count(), 0);
      }
      assert.equal(await reconsentFlag(main), row.route === 're-consent' ? 'true' : 'false');
      if (row.offline) await main.unroute(AUTH_ROUTE);
    });
  });
}

test('a sign-in on the door shows "Welcome back," with the name for at least 2.6 s, then the route', async (t) => {
  const email = `setup-${randomUUID()}@example.com`;
  await dev('users', { email, password: FIXTURE_PASSWORD, user_metadata: { display_name: 'Ana' } });
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await main.setViewportSize(WIDE);
    await routedTo(main, 'hook-0-0');
    // The page's own clock: when the set-up screen appeared and went.
    await main.evaluate(() => {
      const seen = (window.__setupSeen = { shownAt: null, goneAt: null, title: null });
      new MutationObserver(() => {
        const screen = document.querySelector('[data-screen-id="setup"]');
        if (screen && seen.shownAt === null) {
          seen.shownAt = performance.now();
          seen.title = screen.querySelector('h1')?.textContent ?? null;
        }
        if (!screen && seen.shownAt !== null && seen.goneAt === null) seen.goneAt = performance.now();
      }).observe(document.body, { childList: true, subtree: true });
    });
    await main.locator('[data-auth-step="door"]').waitFor();
    await main.getByRole('button', { name: 'Continue with email' }).click();
    await main.getByLabel('Email address').fill(email);
    await main.getByLabel('Password', { exact: true }).fill(FIXTURE_PASSWORD);
    await main.getByRole('button', { name: 'Sign in', exact: true }).click();
    const setup = main.locator('[data-screen-id="setup"]');
    await setup.waitFor();
    await main.getByRole('heading', { level: 1, name: 'Welcome back, Ana.' }).waitFor();
    await shot(main, 'setup-returning', { settleMs: 600 });
    await setup.waitFor({ state: 'detached', timeout: DEADLINE_MS });
    const seen = await main.evaluate(() => window.__setupSeen);
    assert.equal(seen.title, 'Welcome back, Ana.');
    assert.ok(seen.goneAt - seen.shownAt >= 2600, `the set-up screen showed ${Math.round(seen.goneAt - seen.shownAt)} ms`);
    // A new account on a fresh folder goes on to the journey.
    await main.waitForFunction(() => {
      const screen = document.querySelector('.startup-root')?.getAttribute('data-screen');
      return screen && !['hook-0-0', 'authentication-0-0', 'cloud-account-0-1'].includes(screen);
    });
  });
});

test('a sign-up through the door shows "Setting up Zendaro." while the new account is prepared', async (t) => {
  const email = `setup-new-${randomUUID()}@example.com`;
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await main.setViewportSize(WIDE);
    await main.locator('[data-auth-step="door"]').waitFor();
    await main.getByRole('button', { name: 'Continue with email' }).click();
    await main.getByRole('button', { name: 'Create an account' }).click();
    await main.locator('[data-auth-step="signup"]').waitFor();
    await main.getByLabel('Email address').fill(email);
    await main.getByLabel('Create password', { exact: true }).fill(FIXTURE_PASSWORD);
    await main.getByLabel('Confirm password', { exact: true }).fill(FIXTURE_PASSWORD);
    await main.getByRole('button', { name: 'Create account' }).click();
    await main.locator('[data-auth-step="verify"]').waitFor();
    const mail = await waitUntil(async () => (await dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' }))
      .find((m) => m.kind === 'signup'), 'the code mail');
    await main.getByLabel('Verification code').fill(mail.code);
    await main.getByRole('button', { name: 'Verify email' }).click();
    await main.getByRole('heading', { level: 1, name: 'Setting up Zendaro.' }).waitFor();
    await main.locator('[data-screen-id="setup"] .ob-setup__status').filter({ hasText: /^(Making your space|Lighting your candle)$/ }).waitFor();
    await shot(main, 'setup-new', { settleMs: 600 });
    await main.locator('[data-screen-id="setup"]').waitFor({ state: 'detached' });
  });
});

test('the door’s showcase plays its four scenes', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    // Wide enough for the showcase beside the door; each scene is shot on its own.
    await main.setViewportSize({ width: 1180, height: 760 });
    await main.locator('[data-auth-step="door"]').waitFor();
    mkdirSync(join(outputDir, 'views'), { recursive: true });
    const showcase = main.locator('.ob-showcase');
    await showcase.waitFor();
    const scenes = [['start', 'One click to start.', 3000], ['follow', 'It follows your work.', 3000],
      ['away', 'Knows when you step away.', 2500], ['earn', 'Every hour adds up.', 3200]];
    // A hover holds the scene where it is; leaving it starts the scene again from its beginning.
    const away = () => main.mouse.move(5, 5);
    await showcase.hover();
    await away();
    for (const [scene, text, settleMs] of scenes) {
      // Most of the scene played, its picture settled; held by the pointer while it is shot. On a
      // busy machine the hover can come after the scene has ended: then the pointer leaves and the
      // case waits for the scene to come round again, holding it sooner.
      for (let attempt = 0; ; attempt += 1) {
        await main.locator(`.ob-showcase[data-showcase-scene="${scene}"]`).waitFor({ timeout: DEADLINE_MS });
        await showcase.locator('.ob-showcase__heading:not(.is-leaving)').filter({ hasText: text }).waitFor();
        await main.waitForTimeout(Math.max(800, settleMs - attempt * 1000));
        await showcase.hover();
        const held = await showcase.getAttribute('data-showcase-scene');
        if (held === scene || attempt === 2) {
          assert.equal(held, scene);
          break;
        }
        await away();
      }
      await main.waitForTimeout(800);
      await showcase.screenshot({ path: join(outputDir, 'views', `showcase-${scene}.png`) });
      await main.waitForTimeout(1000);
      assert.equal(await showcase.getAttribute('data-showcase-scene'), scene, 'a hover holds the scene');
      await away();
    }
    // Under reduced motion it holds the first scene still.
    await main.emulateMedia({ reducedMotion: 'reduce' });
    await main.locator('.ob-showcase.is-still[data-showcase-scene="start"]').waitFor();
    await showcase.getByText('0h 42m 00s').waitFor();
    await main.waitForTimeout(5000);
    assert.equal(await showcase.getAttribute('data-showcase-scene'), 'start');
    await showcase.screenshot({ path: join(outputDir, 'views', 'showcase-still.png') });
  }, { motion: true });
});
