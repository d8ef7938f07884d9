// The account screens of the real app against the hosted stand-in: sign-up with the mailed code,
// sign-in errors, the forgotten password, and Google through the stand-in's chooser.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  FIXTURE_PASSWORD as PASSWORD, holdingSignInPorts, invokeIn, shot, signInAccount, waitUntil, withApp,
} from '../harness.js';
import { dev, newUser } from '../../../hosted/tests/helpers.mjs';

const LAST_SIGN_IN_KEY = 'zendaro:last-sign-in';
const GOOGLE_PORT = 17865;

const step = (page, name) => page.locator(`[data-auth-step="${name}"]`).waitFor();
const lastSignIn = (page) => page.evaluate((key) => localStorage.getItem(key), LAST_SIGN_IN_KEY);
const freshEmail = (prefix) => `${prefix}-${randomUUID()}@example.com`;

const mailbox = (email) => dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' });

async function mailedCode(email, after = 0) {
  const mail = await waitUntil(async () => (await mailbox(email)).find((m) => m.kind === 'signup' && m.id > after), 'the code mail');
  return mail;
}

const keychainToken = async (control) => {
  const value = await control.op('keychain.get');
  return value && typeof value === 'object' ? value.token ?? null : value ?? null;
};

async function linked(page) {
  return waitUntil(async () => {
    const reply = await invokeIn(page, 'device_has_linked_account');
    return reply.ok && reply.value === true;
  }, 'the account link');
}

async function submitSignUp(main, email) {
  await step(main, 'door');
  await main.getByRole('button', { name: 'Continue with email' }).click();
  await main.getByRole('button', { name: 'Create an account' }).click();
  await step(main, 'signup');
  await main.getByLabel('Email address').fill(email);
  await main.getByLabel('Create password', { exact: true }).fill(PASSWORD);
  await main.getByLabel('Confirm password', { exact: true }).fill(PASSWORD);
  await main.getByRole('button', { name: 'Create account' }).click();
}

async function signUp(main, email) {
  await submitSignUp(main, email);
  await step(main, 'verify');
}

test('the door, light and dark', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    assert.equal(await main.getByRole('heading', { level: 1 }).textContent(), 'Let’s get you started.');
    await main.getByText('Time tracking that follows your work.').waitFor();
    await shot(main, 'signin-door-light');
    await main.evaluate(() => window.__zendaroTestHost.setThemePreference('dark'));
    await main.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
    await shot(main, 'signin-door-dark');
  });
});

test('sign up: the code from the mailbox signs in and links the account', async (t) => {
  const email = freshEmail('signup');
  await withApp(t, async ({ host, control, pages }) => {
    const main = pages.get('main');
    await signUp(main, email);
    await main.getByText(`Enter the six-digit code sent to ${email}.`).waitFor();
    const resend = main.getByRole('button', { name: /^Resend code in \d+s$/ });
    await resend.waitFor();
    assert.equal(await resend.isDisabled(), true);
    await shot(main, 'signin-verify-countdown');

    const { code } = await mailedCode(email);
    await main.getByLabel('Verification code').fill(code);
    await main.getByRole('button', { name: 'Verify email' }).click();
    // A new account lands on the journey's first step, which names it.
    await main.getByText('Signed in as').waitFor();
    assert.equal(await main.locator('.ob-signed-in strong').textContent(), email);

    assert.equal(await linked(main), true);
    const { user } = await signInAccount(email);
    assert.equal(existsSync(join(host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db')), true);
    assert.ok(await waitUntil(() => keychainToken(control), 'a token in the keychain'));
    assert.equal(await lastSignIn(main), 'email');
    // Nothing typed into the form is kept in the page's storage or its address.
    const stored = await main.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(stored.includes(PASSWORD) || stored.includes(code), false);
    assert.equal(main.url().includes(code), false);

    await main.getByRole('button', { name: 'Use another account' }).click();
    await step(main, 'door');
    const badged = main.locator('.oba-badge');
    assert.equal(await badged.count(), 1);
    assert.equal(await main.locator('.oba-door__email .oba-badge').textContent(), 'Last used');
  });
});

test('a wrong code shows under the code field', async (t) => {
  const email = freshEmail('wrongcode');
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await signUp(main, email);
    const { code } = await mailedCode(email);
    const wrong = code === '000000' ? '111111' : '000000';
    const field = main.getByLabel('Verification code');
    await field.fill(wrong);
    await main.getByRole('button', { name: 'Verify email' }).click();
    await main.getByText('That code isn’t right, or it has expired. Try again, or send a new one.').waitFor();
    assert.equal(await field.getAttribute('aria-invalid'), 'true');
    const describedBy = await field.getAttribute('aria-describedby');
    assert.equal(await main.locator(`[id="${describedBy}"]`).textContent(),
      'That code isn’t right, or it has expired. Try again, or send a new one.');
    assert.equal(await field.inputValue(), wrong);
  });
});

test('signing up with a confirmed address lands on sign-in with the notice and the e-mail', async (t) => {
  const user = await newUser('taken');
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await submitSignUp(main, user.email);
    await step(main, 'signin');
    await main.getByText('You already have an account with this email. Sign in instead.').waitFor();
    assert.equal(await main.getByLabel('Email address').inputValue(), user.email);
    assert.equal(await main.getByLabel('Password', { exact: true }).inputValue(), '');
  });
});

test('sign-in: a field error, then a wrong password shows the credentials text', async (t) => {
  const user = await newUser('wrongpw');
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    await main.getByRole('button', { name: 'Continue with email' }).click();
    await step(main, 'signin');
    const email = main.getByLabel('Email address');
    await email.fill('person@example');
    await main.getByRole('button', { name: 'Sign in', exact: true }).click();
    await main.getByText('Enter a valid email address.').waitFor();
    await main.waitForFunction(() => document.activeElement?.id === 'auth-email');
    await shot(main, 'signin-field-error');

    await email.fill(user.email);
    await main.getByLabel('Password', { exact: true }).fill('not the password');
    await main.getByRole('button', { name: 'Sign in', exact: true }).click();
    await main.getByRole('alert').filter({ hasText: 'Your email or password isn’t right. Please try again.' }).waitFor();
    assert.equal(await main.getByLabel('Password', { exact: true }).inputValue(), 'not the password');
  });
});

test('forgot password ends on reset-sent with a mail in the mailbox', async (t) => {
  const user = await newUser('forgot');
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    await main.getByRole('button', { name: 'Continue with email' }).click();
    await main.getByRole('button', { name: 'Forgot password?' }).click();
    await step(main, 'forgot');
    await main.getByLabel('Email address').fill(user.email.toUpperCase());
    await main.getByRole('button', { name: 'Send reset link' }).click();
    await step(main, 'reset-sent');
    assert.equal(await main.locator('.oba-lead').textContent(),
      `If an account uses ${user.email}, you’ll receive a link to reset its password.`);
    const mail = await waitUntil(async () => (await mailbox(user.email)).find((m) => m.kind === 'recovery'), 'the reset mail');
    assert.ok(mail.link);
  });
});

// The URL the app handed to the system browser, once it has.
async function openedGoogleUrl(control, before = 0) {
  return waitUntil(async () => {
    const opened = await control.op('opener.list');
    const urls = (Array.isArray(opened) ? opened : opened?.urls ?? []).map((u) => (typeof u === 'string' ? u : u.url));
    return urls.length > before ? urls[urls.length - 1] : null;
  }, 'the browser to be asked for the Google URL');
}

const openedCount = async (control) => {
  const opened = await control.op('opener.list');
  return (Array.isArray(opened) ? opened : opened?.urls ?? []).length;
};

test('Google: the chooser approves, the redirect reaches the listener, and the window is signed in', async (t) => {
  const email = freshEmail('google');
  await holdingSignInPorts(() => withApp(t, async ({ context, control, pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    await main.getByRole('button', { name: 'Continue with Google' }).click();
    await main.getByText('Opening your browser…').waitFor();
    const url = new URL(await openedGoogleUrl(control));
    assert.equal(new URL(url.searchParams.get('redirect_to')).port, String(GOOGLE_PORT));
    url.searchParams.set('login_hint', email);
    const browser = await context.newPage();
    await browser.goto(url.toString());
    await browser.getByText('You’re in.').waitFor();
    await main.getByText('Signed in as').waitFor();
    assert.equal(await linked(main), true);
    assert.equal(await lastSignIn(main), 'google');
    await browser.close();

    await main.getByRole('button', { name: 'Use another account' }).click();
    await step(main, 'door');
    assert.equal(await main.locator('.oba-door__google .oba-badge').textContent(), 'Last used');
    assert.equal(await main.locator('.oba-badge').count(), 1);
  }));
});

test('Google: the chooser\'s Cancel says so in the browser and on the door', async (t) => {
  await holdingSignInPorts(() => withApp(t, async ({ context, control, pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    await main.getByRole('button', { name: 'Continue with Google' }).click();
    const url = await openedGoogleUrl(control);
    const browser = await context.newPage();
    await browser.goto(url);
    await browser.getByRole('button', { name: 'Cancel' }).click();
    await browser.getByText('Sign-in didn’t finish.').waitFor();
    await main.getByRole('alert').filter({ hasText: 'Something went wrong. Please try again.' }).waitFor();
    await step(main, 'door');
    assert.equal(await main.getByRole('button', { name: 'Continue with Google' }).isEnabled(), true);
    await browser.close();
  }));
});

test('Google: "Cancel browser sign-in" leaves the door as it was and frees the port', async (t) => {
  await holdingSignInPorts(() => withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await step(main, 'door');
    const google = main.getByRole('button', { name: 'Continue with Google' });
    await google.click();
    const first = new URL(await openedGoogleUrl(control));
    const cancel = main.getByRole('button', { name: 'Cancel browser sign-in' });
    assert.equal(await cancel.isEnabled(), true);
    await cancel.click();
    await google.waitFor();
    assert.equal(await main.getByRole('alert').count(), 0);
    assert.equal(await cancel.count(), 0);

    // The next flow binds the same port again, so the first listener is gone.
    const before = await openedCount(control);
    await google.click();
    const second = new URL(await openedGoogleUrl(control, before));
    assert.equal(new URL(second.searchParams.get('redirect_to')).port, new URL(first.searchParams.get('redirect_to')).port);
    assert.equal(new URL(second.searchParams.get('redirect_to')).port, String(GOOGLE_PORT));
    await main.getByRole('button', { name: 'Cancel browser sign-in' }).click();
    await google.waitFor();
  }));
});
