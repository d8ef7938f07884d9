// The auth service through the real client library: sign-up codes, passwords, refresh rotation,
// sign-out scopes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { appClient, dev, raw } from './helpers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const address = (p) => `${p}-${randomUUID()}@example.com`;
const latestCode = async (email) => (await dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' }))[0]?.code;
const mail = async (email) => dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' });

// A confirmed account made the app's way.
async function signedUp(password = 'correct horse 1') {
  const email = address('confirmed');
  const client = appClient();
  const { error } = await client.auth.signUp({ email, password, options: { data: { display_name: 'Ada' } } });
  assert.equal(error, null);
  const verified = await client.auth.verifyOtp({ email, token: await latestCode(email), type: 'signup' });
  assert.equal(verified.error, null);
  return { email, password, client, session: verified.data.session };
}

describe('sign-up and e-mail codes', () => {
  test('a new address gets a user without a session and a six-digit code; the code gives a session', async () => {
    const email = address('new');
    const client = appClient();
    const { data, error } = await client.auth.signUp({ email, password: 'correct horse 1', options: { data: { display_name: 'Ada' } } });
    assert.equal(error, null);
    assert.equal(data.session, null);
    assert.equal(data.user.email, email);
    assert.equal(data.user.email_confirmed_at ?? null, null);
    assert.equal(data.user.identities.length, 1);
    assert.equal(data.user.user_metadata.display_name, 'Ada');
    const code = await latestCode(email);
    assert.match(code, /^\d{6}$/);

    const verified = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(verified.error, null);
    const { session, user } = verified.data;
    assert.ok(session.access_token && session.refresh_token);
    assert.equal(session.token_type, 'bearer');
    assert.equal(session.expires_in, 3600);
    assert.ok(user.email_confirmed_at);
    const reuse = await appClient().auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(reuse.error?.code, 'otp_expired', 'a code is single use');

    const again = await appClient().auth.signUp({ email, password: 'another password' });
    assert.equal(again.error, null);
    assert.deepEqual(again.data.user.identities, [], 'a confirmed address answers with no identities');
    assert.notEqual(again.data.user.id, user.id);
    assert.equal((await mail(email)).length, 1, 'nothing mailed for a confirmed address');
  });

  test('five wrong codes kill the code; resend inside the cooldown is refused', async () => {
    const email = address('wrong');
    const client = appClient();
    await client.auth.signUp({ email, password: 'correct horse 1' });
    const code = await latestCode(email);
    const resend = await client.auth.resend({ type: 'signup', email });
    assert.equal(resend.error?.code, 'over_email_send_rate_limit');
    assert.equal(resend.error?.status, 429);
    for (let i = 0; i < 5; i += 1) {
      const wrong = String((Number(code) + 1 + i) % 1000000).padStart(6, '0');
      const r = await client.auth.verifyOtp({ email, token: wrong, type: 'signup' });
      assert.equal(r.error?.code, 'otp_expired');
      assert.equal(r.error?.message, 'Token has expired or is invalid');
    }
    const right = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(right.error?.code, 'otp_expired');
    await sleep(2100);
    assert.equal((await client.auth.resend({ type: 'signup', email })).error, null);
    const fresh = await latestCode(email);
    assert.notEqual(fresh, undefined);
    assert.equal((await client.auth.verifyOtp({ email, token: fresh, type: 'signup' })).error, null);
  });

  test('a second sign-up of an unconfirmed address keeps the first password', async () => {
    const email = address('twice');
    await appClient().auth.signUp({ email, password: 'first password' });
    await sleep(2100);
    const second = await appClient().auth.signUp({ email, password: 'second password' });
    assert.equal(second.error, null);
    const client = appClient();
    await client.auth.verifyOtp({ email, token: await latestCode(email), type: 'signup' });
    assert.equal((await appClient().auth.signInWithPassword({ email, password: 'second password' })).error?.code, 'invalid_credentials');
    assert.equal((await appClient().auth.signInWithPassword({ email, password: 'first password' })).error, null);
  });

  const refusals = [
    ['a short password', { email: 'short@example.com', password: 'short' }, 'weak_password', /at least 8 characters/],
    ['an address without a domain', { email: 'nobody@', password: 'long enough 1' }, 'email_address_invalid', /Unable to validate email address/],
    ['a password bcrypt would cut at 72 bytes', { email: 'long@example.com', password: 'é'.repeat(37) }, 'validation_failed', /cannot be longer than 72 bytes/],
  ];
  for (const [label, input, code, message] of refusals) {
    test(`sign-up refuses ${label}`, async () => {
      const { error } = await appClient().auth.signUp(input);
      assert.equal(error?.code, code);
      assert.match(error.message, message);
    });
  }

  test('resend and recover answer alike for unknown, unconfirmed and confirmed addresses', async () => {
    const known = await signedUp();
    for (const email of [address('ghost'), known.email]) {
      assert.equal((await appClient().auth.resend({ type: 'signup', email })).error, null);
      assert.equal((await appClient().auth.resetPasswordForEmail(email)).error, null);
    }
    const letters = await mail(known.email);
    assert.equal(letters[0].kind, 'recovery');
    assert.match(letters[0].link, /\/__dev\/reset\?token=[A-Za-z0-9_-]{43}$/);
  });

  test('the reset link sets a new password and ends every session', async () => {
    const known = await signedUp();
    await appClient().auth.resetPasswordForEmail(known.email);
    const link = (await mail(known.email))[0].link;
    const form = await fetch(link);
    assert.equal(form.status, 200);
    assert.match(await form.text(), /Choose a new password/);
    const token = new URL(link).searchParams.get('token');
    const set = await fetch(new URL('/__dev/reset', link), {
      method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ token, password: 'brand new password' }),
    });
    assert.equal(set.status, 200);
    assert.equal((await known.client.auth.refreshSession({ refresh_token: known.session.refresh_token })).error?.code, 'refresh_token_not_found');
    assert.equal((await appClient().auth.signInWithPassword({ email: known.email, password: 'brand new password' })).error, null);
    const again = await fetch(new URL('/__dev/reset', link), {
      method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ token, password: 'third password 3' }),
    });
    assert.equal(again.status, 400, 'a reset link is single use');
  });

  test('the reset page refuses a password past 72 bytes or holding NUL and keeps the old one', async () => {
    const known = await signedUp();
    await appClient().auth.resetPasswordForEmail(known.email);
    const link = (await mail(known.email))[0].link;
    const token = new URL(link).searchParams.get('token');
    for (const [password, text] of [['x'.repeat(73), /at most 72 bytes/], ['\u0000abcdefghij', /must not contain NUL characters/]]) {
      const set = await fetch(new URL('/__dev/reset', link), {
        method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ token, password }),
      });
      assert.equal(set.status, 400);
      assert.match(await set.text(), text);
    }
    assert.equal((await appClient().auth.signInWithPassword({ email: known.email, password: known.password })).error, null);
  });
});

describe('password sign-in', () => {
  test('errors: wrong password, unconfirmed, Google-only, unknown', async () => {
    const known = await signedUp();
    const unconfirmed = address('unconfirmed');
    await appClient().auth.signUp({ email: unconfirmed, password: 'correct horse 1' });
    const googleOnly = address('google-only');
    const oauth = appClient();
    const { data } = await oauth.auth.signInWithOAuth({ provider: 'google', options: { redirectTo: 'http://localhost:17865', skipBrowserRedirect: true, queryParams: { login_hint: googleOnly } } });
    await fetch(data.url, { redirect: 'manual' });

    const cases = [
      [known.email, 'wrong password 1', 'invalid_credentials', 'Invalid login credentials'],
      [unconfirmed, 'correct horse 1', 'email_not_confirmed', 'Email not confirmed'],
      [unconfirmed, 'wrong password 1', 'invalid_credentials', 'Invalid login credentials'],
      [googleOnly, 'any password 1', 'invalid_credentials', 'Invalid login credentials'],
      [address('nobody'), 'any password 1', 'invalid_credentials', 'Invalid login credentials'],
    ];
    for (const [email, password, code, message] of cases) {
      const { error } = await appClient().auth.signInWithPassword({ email, password });
      assert.equal(error?.code, code, email);
      assert.equal(error?.message, message);
      assert.equal(error?.status, 400);
    }
    const ok = await appClient().auth.signInWithPassword({ email: known.email, password: known.password });
    assert.equal(ok.error, null);
    assert.equal(ok.data.user.email, known.email);
  });
});

describe('refresh rotation and reuse', () => {
  const refresh = (token) => appClient().auth.refreshSession({ refresh_token: token });
  // Moves the session's refresh history back past the reuse window.
  const pastTheWindow = (token) => dev('age', { refresh_token: token, seconds: 3600 });

  // A signed-in session rotated twice: t0 -> t1 -> t2, the current token.
  async function rotatedTwice() {
    const { email, password } = await signedUp();
    const t0 = (await appClient().auth.signInWithPassword({ email, password })).data.session.refresh_token;
    const r1 = await refresh(t0);
    assert.equal(r1.error, null);
    const r2 = await refresh(r1.data.session.refresh_token);
    assert.equal(r2.error, null);
    const chain = [t0, r1.data.session.refresh_token, r2.data.session.refresh_token];
    assert.equal(new Set(chain).size, 3, 'every rotation gives a new token');
    return chain;
  }

  test('the current token\'s parent, reused after the window, answers the current token and the session lives', async () => {
    // The app stopped between a refresh and saving its new token.
    const [, t1, t2] = await rotatedTwice();
    await pastTheWindow(t2);
    const again = await refresh(t1);
    assert.equal(again.error, null);
    assert.equal(again.data.session.refresh_token, t2);
    assert.equal((await appClient().auth.getUser(again.data.session.access_token)).error, null);
    const next = await refresh(t2);
    assert.equal(next.error, null, 'the session lives on');
    assert.notEqual(next.data.session.refresh_token, t2);
  });

  test('an older token inside the window answers the current token', async () => {
    const [t0, , t2] = await rotatedTwice();
    const stale = await refresh(t0);
    assert.equal(stale.error, null);
    assert.equal(stale.data.session.refresh_token, t2);
    assert.equal((await refresh(t2)).error, null);
  });

  test('an older token after the window ends the whole session', async () => {
    const [t0, t1, t2] = await rotatedTwice();
    await pastTheWindow(t0);
    const late = await refresh(t0);
    assert.equal(late.error?.code, 'refresh_token_already_used');
    assert.equal(late.error?.message, 'Invalid Refresh Token: Already Used');
    assert.equal(late.error?.status, 400);
    for (const token of [t2, t1]) {
      assert.equal((await refresh(token)).error?.code, 'refresh_token_not_found', 'the family ended');
    }
  });

  test('windows refreshing at once all end up with the same current token', async () => {
    const { email, password } = await signedUp();
    const t0 = (await appClient().auth.signInWithPassword({ email, password })).data.session.refresh_token;
    const answers = await Promise.all([refresh(t0), refresh(t0), refresh(t0)]);
    for (const a of answers) assert.equal(a.error, null);
    const tokens = new Set(answers.map((a) => a.data.session.refresh_token));
    assert.equal(tokens.size, 1);
    assert.ok(!tokens.has(t0));
    assert.equal((await refresh([...tokens][0])).error, null);
  });

  test('an unknown token is not found; an empty one is an OAuth-style invalid request', async () => {
    const unknown = await refresh('not-a-token');
    assert.equal(unknown.error?.code, 'refresh_token_not_found');
    assert.equal(unknown.error?.message, 'Invalid Refresh Token: Refresh Token Not Found');
    for (const body of [{ refresh_token: '' }, {}]) {
      const r = await raw('/auth/v1/token?grant_type=refresh_token', {
        method: 'POST', headers: { 'content-type': 'application/json', 'x-supabase-api-version': '2024-01-01' }, body,
      });
      assert.equal(r.status, 400);
      assert.deepEqual(r.json, { error: 'invalid_request', error_description: 'refresh_token required' });
    }
  });
});

describe('sessions', () => {
  test('sign-out scopes: local ends this session, global every one', async () => {
    const { email, password } = await signedUp();
    const [a, b, c] = [appClient(), appClient(), appClient()];
    for (const client of [a, b, c]) assert.equal((await client.auth.signInWithPassword({ email, password })).error, null);
    const bRefresh = (await b.auth.getSession()).data.session.refresh_token;
    const cRefresh = (await c.auth.getSession()).data.session.refresh_token;
    const aToken = (await a.auth.getSession()).data.session.access_token;

    assert.equal((await a.auth.getUser()).data.user.email, email);
    assert.equal((await a.auth.signOut({ scope: 'local' })).error, null);
    const afterLocal = await raw('/auth/v1/user', { headers: { authorization: `Bearer ${aToken}` } });
    assert.equal(afterLocal.status, 403);
    assert.equal((await appClient().auth.refreshSession({ refresh_token: bRefresh })).error, null, 'other sessions live on');

    const d = appClient();
    await d.auth.signInWithPassword({ email, password });
    assert.equal((await d.auth.signOut({ scope: 'global' })).error, null);
    const refused = await appClient().auth.refreshSession({ refresh_token: cRefresh });
    assert.equal(refused.error?.code, 'refresh_token_not_found');
  });

  test('the user and logout endpoints: no bearer 401, a bad or expired token 403, a gone session 403', async () => {
    const { session } = await signedUp();
    const [h, p] = session.access_token.split('.');
    const none = `${Buffer.from('{"alg":"none","typ":"JWT"}').toString('base64url')}.${p}.`;
    const expired = (await dev('token', { user_id: session.user.id, session_id: session.user.id, expires_in: -60 })).access_token;
    const gone = (await dev('token', { user_id: session.user.id, session_id: randomUUID() })).access_token;
    const cases = [
      ['no header', undefined, 401, 'no_authorization'],
      ['not a bearer', `Basic ${session.access_token}`, 401, 'no_authorization'],
      ['alg none', `Bearer ${none}`, 403, 'bad_jwt'],
      ['a wrong signature', `Bearer ${h}.${p}.AAAA`, 403, 'bad_jwt'],
      ['garbage', 'Bearer garbage', 403, 'bad_jwt'],
      ['expired', `Bearer ${expired}`, 403, 'bad_jwt'],
      ['a gone session', `Bearer ${gone}`, 403, 'session_not_found'],
    ];
    for (const [path, method] of [['/auth/v1/user', 'GET'], ['/auth/v1/logout', 'POST']]) {
      for (const [label, authorization, status, code] of cases) {
        const headers = { 'x-supabase-api-version': '2024-01-01', ...(authorization ? { authorization } : {}) };
        const r = await raw(path, { method, headers });
        assert.equal(r.status, status, `${method} ${label}`);
        assert.equal(r.json.code, code, `${method} ${label}`);
      }
    }
    const gotUser = await appClient().auth.getUser(gone);
    assert.equal(gotUser.error?.name, 'AuthSessionMissingError', 'the client sees a gone session as signed out');
    assert.equal((await appClient().auth.getUser(session.access_token)).data.user.id, session.user.id);
  });

  test('auth errors take the shape the API version header asks for', async () => {
    const signIn = (headers) => raw('/auth/v1/token?grant_type=password', {
      method: 'POST', headers: { 'content-type': 'application/json', ...headers }, body: { email: 'x@example.com', password: 'y' },
    });
    const versioned = await signIn({ 'x-supabase-api-version': '2024-01-01' });
    assert.equal(versioned.status, 400);
    assert.deepEqual(versioned.json, { code: 'invalid_credentials', message: 'Invalid login credentials' });
    assert.equal(versioned.headers.get('x-supabase-api-version'), '2024-01-01');
    assert.match(versioned.headers.get('access-control-expose-headers'), /x-supabase-api-version/);
    for (const headers of [{}, { 'x-supabase-api-version': '2023-12-31' }, { 'x-supabase-api-version': 'soon' }]) {
      const older = await signIn(headers);
      assert.deepEqual(older.json, { code: 400, error_code: 'invalid_credentials', msg: 'Invalid login credentials' }, JSON.stringify(headers));
      assert.equal(older.headers.get('x-supabase-api-version'), null);
    }
    const weak = await raw('/auth/v1/signup', { method: 'POST', headers: { 'content-type': 'application/json' }, body: { email: 'weak@example.com', password: 'short' } });
    assert.deepEqual(weak.json, { code: 422, error_code: 'weak_password', msg: 'Password should be at least 8 characters.', weak_password: { reasons: ['length'] } });
  });
});

describe('the whole journey', () => {
  test('sign up, read the code, verify, sign in, refresh twice, sign out everywhere, then Google to port 17865', async () => {
    const email = address('journey');
    const password = 'correct horse 1';
    const main = appClient();
    assert.equal((await main.auth.signUp({ email, password, options: { data: { display_name: 'Journey' } } })).error, null);
    assert.equal((await main.auth.verifyOtp({ email, token: await latestCode(email), type: 'signup' })).error, null);
    const signIn = await main.auth.signInWithPassword({ email, password });
    assert.equal(signIn.error, null);
    let refresh = signIn.data.session.refresh_token;
    for (let i = 0; i < 2; i += 1) {
      const r = await main.auth.refreshSession({ refresh_token: refresh });
      assert.equal(r.error, null);
      assert.notEqual(r.data.session.refresh_token, refresh);
      refresh = r.data.session.refresh_token;
    }
    assert.equal((await main.auth.signOut({ scope: 'global' })).error, null);
    assert.equal((await appClient().auth.refreshSession({ refresh_token: refresh })).error?.code, 'refresh_token_not_found');

    const { data } = await main.auth.signInWithOAuth({
      provider: 'google', options: { redirectTo: 'http://localhost:17865', skipBrowserRedirect: true, queryParams: { prompt: 'select_account', login_hint: email } },
    });
    const redirect = await fetch(data.url, { redirect: 'manual' });
    const location = new URL(redirect.headers.get('location'));
    assert.equal(location.origin, 'http://localhost:17865');
    const exchanged = await main.auth.exchangeCodeForSession(location.searchParams.get('code'));
    assert.equal(exchanged.error, null);
    assert.equal(exchanged.data.user.email, email);
    assert.deepEqual(exchanged.data.user.identities.map((i) => i.provider).sort(), ['email', 'google']);
  });
});
