// The sign-in service of the real app against the hosted stand-in: the keychain token's restore,
// its outcomes, sign-out everywhere, and the loopback listener's landing page.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { holdingSignInPorts, invokeIn, outputDir, signInAccount, waitUntil, withApp } from '../harness.js';
import { appClient, newUser } from '../../../hosted/tests/helpers.mjs';

const RESTORE_LINE = '[AUTH] Session restore completed';
const REFRESH_ROUTE = '**/auth/v1/token?grant_type=refresh_token';

// A fixture user signed in by a client of its own: its refresh token is the one a past run of the
// app would have left in the keychain.
async function signedInFixture(prefix) {
  const user = await newUser(prefix);
  const { client, session } = await signInAccount(user.email);
  return { user, client, token: session.refresh_token };
}

const keychainToken = async (control) => {
  const value = await control.op('keychain.get');
  return value && typeof value === 'object' ? value.token ?? null : value ?? null;
};

// Statuses the page logs from its restore, each with the count of loads of the page it came from,
// so a late line of the page before a reload is not taken for the new page's.
function restoreStatuses(page) {
  const tracker = { loads: 0, seen: [] };
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) tracker.loads += 1;
  });
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith(RESTORE_LINE)) tracker.seen.push({ load: tracker.loads, status: text.slice(RESTORE_LINE.length).trim() });
  });
  return tracker;
}

// Reloads main with the token in the keychain and answers the first restore status it logs.
async function restoreWith(control, page, token, tracker) {
  // The page's own start reads the keychain once; a token set before that read is restored by that
  // start too, and the reload's refresh then rotates the token the first one stored.
  await waitUntil(() => page.evaluate(() => {
    const { sent, received } = window.__e2e.wire;
    const load = sent.find((m) => m.kind === 'invoke' && m.cmd === 'session_load');
    return Boolean(load) && received.some((m) => m.kind === 'reply' && m.id === load.id);
  }), "the page's own keychain read");
  await control.op('keychain.set', { token });
  const before = tracker.loads;
  await page.reload();
  const found = await waitUntil(() => tracker.seen.find((entry) => entry.load > before), 'the restore status');
  return found.status;
}

test('a keychain token restores and links the account, and the keychain gets the rotated token', async (t) => {
  const { token } = await signedInFixture('restore');
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, token, statuses), 'restored');
    const linked = await waitUntil(async () => {
      const reply = await invokeIn(main, 'device_has_linked_account', {});
      return reply.ok && reply.value === true;
    }, 'the link');
    assert.equal(linked, true);
    const rotated = await waitUntil(async () => {
      const now = await keychainToken(control);
      return now && now !== token ? now : null;
    }, 'the rotated token');
    assert.notEqual(rotated, token);
  });
});

test('the parent of the current token (a crash before the keychain write) still restores', async (t) => {
  const { client, token: parent } = await signedInFixture('parent');
  const { data, error } = await client.auth.refreshSession();
  assert.equal(error, null);
  const current = data.session.refresh_token;
  assert.notEqual(current, parent);
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, parent, statuses), 'restored');
    await waitUntil(async () => (await keychainToken(control)) === current, 'the current token in the keychain');
  });
});

test('a token revoked beforehand is "revoked" and leaves the keychain empty', async (t) => {
  const { client, token } = await signedInFixture('revoked');
  assert.equal((await client.auth.signOut({ scope: 'global' })).error, null);
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, token, statuses), 'revoked');
    await waitUntil(async () => (await keychainToken(control)) === null, 'an empty keychain');
  });
});

test('no way to the backend is "offline" with the token kept; back online it restores', async (t) => {
  const { token } = await signedInFixture('offline');
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await main.route(REFRESH_ROUTE, (route) => route.abort('internetdisconnected'));
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, token, statuses), 'offline');
    assert.equal(await keychainToken(control), token);
    await main.unroute(REFRESH_ROUTE);
    await main.evaluate(() => window.dispatchEvent(new Event('online')));
    await waitUntil(async () => {
      const now = await keychainToken(control);
      return now && now !== token;
    }, 'the retry to rotate the token');
    await waitUntil(async () => {
      const reply = await invokeIn(main, 'device_has_linked_account', {});
      return reply.ok && reply.value === true;
    }, 'the link after the retry');
  });
});

test('a rate-limited refresh keeps the token', async (t) => {
  const { token } = await signedInFixture('limited');
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await main.route(REFRESH_ROUTE, (route) =>
      route.request().method() === 'OPTIONS' ? route.fallback() : route.fulfill({
        status: 429,
        contentType: 'application/json',
        headers: { 'x-supabase-api-version': '2024-01-01', 'access-control-allow-origin': '*', 'access-control-expose-headers': 'X-Supabase-Api-Version' },
        body: JSON.stringify({ code: 'over_request_rate_limit', error_code: 'over_request_rate_limit', msg: 'Request rate limit reached', message: 'Request rate limit reached' }),
      }));
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, token, statuses), 'offline');
    // The library drops its own session over the refusal; the keychain must not follow it.
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await keychainToken(control), token);
  });
});

test('a dashboard page asking to sign out signs out everywhere: no other session can refresh', async (t) => {
  const { user, token } = await signedInFixture('signout');
  // The same account signed in on another device.
  const { client: elsewhere } = await signInAccount(user.email);
  await withApp(t, async ({ control, pages, open }) => {
    const main = pages.get('main');
    const statuses = restoreStatuses(main);
    assert.equal(await restoreWith(control, main, token, statuses), 'restored');
    const rotated = await waitUntil(async () => {
      const now = await keychainToken(control);
      return now && now !== token ? now : null;
    }, 'the rotated token');
    const dashboard = await open('dashboard', 'index.html?view=dashboard');
    await dashboard.waitForFunction(() => window.__e2e && window.__e2e.wire.url);
    await dashboard.evaluate(() => window.__e2e.emit('auth:request-signout', 'main', null));
    await waitUntil(async () => (await keychainToken(control)) === null, 'the keychain cleared');
    // The account's sessions are gone on the backend: neither the app's last token nor the other
    // device's session refreshes any more.
    const { error } = await appClient().auth.refreshSession({ refresh_token: rotated });
    assert.ok(error, "the app's revoked token still refreshed");
    const { error: otherError } = await elsewhere.auth.refreshSession();
    assert.ok(otherError, "the other device's session still refreshed");
  });
});

test('the listener answers the landing page to the browser; only the window that started it hears the redirect', async (t) => {
  await holdingSignInPorts(() => withApp(t, async ({ pages, open, context }) => {
    const main = pages.get('main');
    await main.waitForFunction(() => window.__zendaroTestHost && window.__e2e);
    const html = await main.evaluate(() => window.__zendaroTestHost.oauthLandingHtml());
    const dashboard = await open('dashboard', 'index.html?view=dashboard');
    await dashboard.waitForFunction(() => window.__e2e);
    await dashboard.evaluate(() => window.__e2e.listen('oauth:redirect'));
    await main.evaluate(() => window.__e2e.listen('oauth:redirect'));
    const started = await main.evaluate((body) => window.__e2e.shell('oauth.listen', { ports: [17865, 17866, 17867], body }), html);
    assert.equal(started.ok, true, started.error);
    const { port } = started.value;
    const shots = join(outputDir, 'views');
    mkdirSync(shots, { recursive: true });
    const browser = await context.newPage();
    try {
      const cases = [
        { name: 'code', query: '?code=x', heading: 'You’re in.', scheme: 'light' },
        { name: 'access-denied', query: '?error=access_denied', heading: 'Sign-in didn’t finish.', scheme: 'light' },
        { name: 'fragment-error', query: '#error_code=x', heading: 'Sign-in didn’t finish.', scheme: 'light' },
        { name: 'dark', query: '?code=x', heading: 'You’re in.', scheme: 'dark' },
      ];
      for (const shown of cases) {
        await browser.emulateMedia({ colorScheme: shown.scheme });
        const response = await browser.goto(`http://localhost:${port}/${shown.query}`);
        assert.equal(response.status(), 200);
        assert.equal(response.headers()['cache-control'], 'no-store');
        await browser.getByRole('heading', { name: shown.heading }).waitFor({ state: 'visible' });
        if (shown.scheme === 'dark') {
          const background = await browser.evaluate(() => getComputedStyle(document.body).backgroundColor);
          assert.equal(background, 'rgb(28, 23, 20)');
        }
        await browser.screenshot({ path: join(shots, `landing-${shown.name}.png`) });
      }
      await waitUntil(() => main.evaluate(() => window.__e2e.events.some((e) => e.event === 'oauth:redirect')), 'the redirect in main');
      const got = await main.evaluate(() => window.__e2e.events.filter((e) => e.event === 'oauth:redirect'));
      assert.equal(new URL(got[0].payload.url).searchParams.get('code'), 'x');
      assert.equal(got[0].payload.port, port);
      assert.deepEqual(await dashboard.evaluate(() => window.__e2e.events.filter((e) => e.event === 'oauth:redirect')), []);
    } finally {
      await browser.close();
      await main.evaluate((p) => window.__e2e.shell('oauth.cancel', { port: p }), port);
    }
  }));
});
