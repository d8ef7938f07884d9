// Google sign-in: the stand-in chooser, the loopback redirect and the PKCE code exchange.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { appClient, dev, raw, url } from './helpers.mjs';

const address = (p) => `${p}-${randomUUID()}@example.com`;

// The app's call: no request yet, only the URL the browser opens.
async function googleUrl(client, { port = 17865, loginHint } = {}) {
  const queryParams = { prompt: 'select_account', ...(loginHint ? { login_hint: loginHint } : {}) };
  const { data, error } = await client.auth.signInWithOAuth({
    provider: 'google', options: { redirectTo: `http://localhost:${port}`, skipBrowserRedirect: true, queryParams },
  });
  assert.equal(error, null);
  return data.url;
}

const follow = (target) => fetch(target, { redirect: 'manual' });
const codeOf = (location) => new URL(location).searchParams.get('code');

// The chooser page, answered like a person would.
async function choose(pageUrl, fields) {
  const page = await follow(pageUrl);
  assert.equal(page.status, 200);
  const html = await page.text();
  assert.match(html, /Choose an account/);
  const flow = html.match(/name="flow" value="([^"]+)"/)[1];
  return fetch(`${url}/auth/v1/__google/choose`, {
    method: 'POST', redirect: 'manual', headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ flow, ...fields }),
  });
}

describe('Google sign-in with PKCE', () => {
  test('auto-approved flow to port 17865 gives a confirmed Google session; the code is single use', async () => {
    const email = address('google');
    const client = appClient();
    const authorize = await googleUrl(client, { loginHint: email });
    assert.match(authorize, /\/auth\/v1\/authorize\?provider=google&redirect_to=http%3A%2F%2Flocalhost%3A17865/);
    assert.match(authorize, /code_challenge_method=s256/);
    const redirect = await follow(authorize);
    assert.equal(redirect.status, 303);
    const location = redirect.headers.get('location');
    assert.match(location, /^http:\/\/localhost:17865\?code=/);

    const { data, error } = await client.auth.exchangeCodeForSession(codeOf(location));
    assert.equal(error, null);
    const { user } = data.session;
    assert.equal(user.email, email);
    assert.ok(user.email_confirmed_at);
    assert.deepEqual(user.identities.map((i) => i.provider), ['google']);
    assert.equal(user.app_metadata.provider, 'google');
    assert.equal(user.user_metadata.email_verified, true);
    assert.ok(user.user_metadata.full_name);
    assert.ok(Date.now() - Date.parse(user.created_at) < 600000);

    const again = await appClient().auth.exchangeCodeForSession(codeOf(location));
    assert.notEqual(again.error, null, 'an auth code is single use');
  });

  // Mirrors the hosted server (no hardening kept here): a wrong verifier does not spend the code,
  // so the right one still works until the flow expires. A verifier cannot be guessed.
  test('a wrong verifier is refused and leaves the code for the right one', async () => {
    const client = appClient();
    const redirect = await follow(await googleUrl(client, { loginHint: address('verifier') }));
    const code = codeOf(redirect.headers.get('location'));
    const withWrongVerifier = () => raw('/auth/v1/token?grant_type=pkce', {
      method: 'POST', headers: { 'content-type': 'application/json', 'x-supabase-api-version': '2024-01-01' },
      body: { auth_code: code, code_verifier: 'x'.repeat(64) },
    });
    const wrong = await withWrongVerifier();
    assert.equal(wrong.status, 400);
    assert.equal(wrong.json.code, 'bad_code_verifier');
    const right = await client.auth.exchangeCodeForSession(code);
    assert.equal(right.error, null);
    assert.ok(right.data.session.access_token);
    const again = await withWrongVerifier();
    assert.equal(again.status, 404);
    assert.equal(again.json.code, 'flow_state_not_found', 'a successful exchange spends the code');
  });

  test('a code whose flow has expired is refused with 422', async () => {
    const client = appClient();
    const redirect = await follow(await googleUrl(client, { loginHint: address('expired') }));
    const code = codeOf(redirect.headers.get('location'));
    await dev('age', { auth_code: code, seconds: 3600 });
    const late = await client.auth.exchangeCodeForSession(code);
    assert.equal(late.error?.code, 'flow_state_expired');
    assert.equal(late.error?.status, 422);
  });

  // Loopback IP literals go anywhere on the machine, as the hosted server allows for native apps.
  const loopbacks = [
    ['127.0.0.1 on any port with a path and query', 'http://127.0.0.1:49152/callback?from=app'],
    ['[::1] with a path', 'http://[::1]:8123/done'],
    ['127.0.0.1 without a port', 'http://127.0.0.1/'],
  ];
  for (const [label, target] of loopbacks) {
    test(`authorize redirects to ${label}`, async () => {
      const { data } = await appClient().auth.signInWithOAuth({
        provider: 'google', options: { redirectTo: target, skipBrowserRedirect: true, queryParams: { login_hint: address('loopback') } },
      });
      const r = await follow(data.url);
      assert.equal(r.status, 303);
      const location = new URL(r.headers.get('location'));
      const expected = new URL(target);
      assert.equal(location.origin + location.pathname, expected.origin + expected.pathname);
      for (const [k, v] of expected.searchParams) assert.equal(location.searchParams.get(k), v);
      assert.match(location.searchParams.get('code'), /^[A-Za-z0-9_-]{43}$/);
    });
  }

  // Other targets must be listed (localhost on the app's ports); the hosted server would also take
  // its site URL and allow list, the stand-in keeps refusing them.
  const redirects = [
    ['port 17868', 'http://localhost:17868'],
    ['another host', 'http://example.com:17865'],
    ['user-info before the host', 'http://evil@localhost:17865'],
    ['user-info before a loopback address', 'http://evil@127.0.0.1:17865'],
    ['a name that starts like a loopback address', 'http://127.0.0.1.example.com:17865'],
    ['a private address', 'http://10.0.0.1:17865'],
    ['https', 'https://localhost:17865'],
    ['a path', 'http://localhost:17865/elsewhere'],
  ];
  for (const [label, target] of redirects) {
    test(`authorize refuses a redirect to ${label}`, async () => {
      const params = new URLSearchParams({ provider: 'google', redirect_to: target, code_challenge: 'a'.repeat(43), code_challenge_method: 's256' });
      const r = await follow(`${url}/auth/v1/authorize?${params}`);
      assert.equal(r.status, 400);
      assert.equal((await r.json()).error_code, 'validation_failed');
    });
  }

  test('authorize refuses other providers and a missing challenge', async () => {
    for (const params of [
      { provider: 'github', redirect_to: 'http://127.0.0.1:17866', code_challenge: 'a'.repeat(43), code_challenge_method: 's256' },
      { provider: 'google', redirect_to: 'http://127.0.0.1:17866' },
      { provider: 'google', redirect_to: 'http://127.0.0.1:17866', code_challenge: 'a'.repeat(43), code_challenge_method: 'plain' },
    ]) {
      const r = await follow(`${url}/auth/v1/authorize?${new URLSearchParams(params)}`);
      assert.equal(r.status, 400, JSON.stringify(params));
    }
  });

  test('the chooser: a listed account with and without a given name, another account, cancel', async () => {
    const ada = appClient();
    const adaPick = await choose(await googleUrl(ada, { port: 17866 }), { choice: '0' });
    assert.equal(adaPick.status, 303);
    const adaSession = await ada.auth.exchangeCodeForSession(codeOf(adaPick.headers.get('location')));
    assert.equal(adaSession.data.user.user_metadata.given_name, 'Ada');
    assert.equal(adaSession.data.user.user_metadata.full_name, 'Ada Lovelace');

    const alan = appClient();
    const alanPick = await choose(await googleUrl(alan, { port: 17867 }), { choice: '1' });
    const alanSession = await alan.auth.exchangeCodeForSession(codeOf(alanPick.headers.get('location')));
    assert.equal(alanSession.data.user.user_metadata.name, 'Alan Turing');
    assert.ok(!('given_name' in alanSession.data.user.user_metadata));

    const other = appClient();
    const otherEmail = address('other');
    const otherPick = await choose(await googleUrl(other), { choice: 'other', email: otherEmail, name: 'Grace <b>Hopper</b>' });
    const otherSession = await other.auth.exchangeCodeForSession(codeOf(otherPick.headers.get('location')));
    assert.equal(otherSession.data.user.email, otherEmail);
    assert.equal(otherSession.data.user.user_metadata.full_name, 'Grace <b>Hopper</b>');

    const cancelled = await choose(await googleUrl(appClient()), { choice: 'cancel' });
    assert.equal(cancelled.status, 303);
    const back = new URL(cancelled.headers.get('location'));
    assert.equal(back.origin, 'http://localhost:17865');
    assert.equal(back.searchParams.get('error'), 'access_denied');
    assert.equal(back.searchParams.get('error_code'), 'access_denied');
    assert.ok(back.searchParams.get('error_description'));
  });

  test('a chooser answer is single use', async () => {
    const page = await follow(await googleUrl(appClient()));
    const flow = (await page.text()).match(/name="flow" value="([^"]+)"/)[1];
    const post = () => fetch(`${url}/auth/v1/__google/choose`, {
      method: 'POST', redirect: 'manual', headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ flow, choice: '0' }),
    });
    assert.equal((await post()).status, 303);
    assert.equal((await post()).status, 400);
  });

  test('Google takes over an unconfirmed address: confirmed, and the squatter\'s password is gone', async () => {
    const email = address('squat');
    await appClient().auth.signUp({ email, password: 'squatter password' });
    const client = appClient();
    const redirect = await follow(await googleUrl(client, { loginHint: email }));
    const { data, error } = await client.auth.exchangeCodeForSession(codeOf(redirect.headers.get('location')));
    assert.equal(error, null);
    assert.ok(data.user.email_confirmed_at);
    const squatter = await appClient().auth.signInWithPassword({ email, password: 'squatter password' });
    assert.equal(squatter.error?.code, 'invalid_credentials');
  });

  test('a confirmed password account gets Google linked and keeps its password', async () => {
    const email = address('linked');
    const client = appClient();
    await client.auth.signUp({ email, password: 'correct horse 1' });
    const code = (await dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' }))[0].code;
    const verified = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    const google = appClient();
    const redirect = await follow(await googleUrl(google, { loginHint: email }));
    const { data } = await google.auth.exchangeCodeForSession(codeOf(redirect.headers.get('location')));
    assert.equal(data.user.id, verified.data.user.id);
    assert.deepEqual(data.user.identities.map((i) => i.provider).sort(), ['email', 'google']);
    assert.equal((await appClient().auth.signInWithPassword({ email, password: 'correct horse 1' })).error, null);
  });
});
