// Starts zendaro-testhost on a temporary data folder, drives Debian's Chromium with
// playwright-core, and keeps a screenshot of every window and a trace of each failing test.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes, randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '..', '..');
export const hostProgram = process.env.ZENDARO_TESTHOST ?? join(root, 'build-test', 'zendaro-testhost');
export const outputDir = process.env.ZENDARO_E2E_OUTPUT ?? join(root, 'build-test', 'e2e-output');
const chromiumPath = '/usr/lib/chromium/chromium';
// Every wait of the suite gives up after this long: enough for a machine with every core busy.
export const DEADLINE_MS = 60000;

// The password the stand-in's fixture accounts are made with (hosted/tests/helpers.mjs newUser).
export const FIXTURE_PASSWORD = 'correct horse 1';

// Signs an account of the hosted stand-in in with a client of its own (a past run of the app, or
// another device) and answers that client, the session and the user; throws on a refusal. The
// stand-in's helpers are loaded here, not at the top, so specs without a stand-in can still use
// the harness.
export async function signInAccount(email, { password = FIXTURE_PASSWORD, client } = {}) {
  const { appClient } = await import('../../hosted/tests/helpers.mjs');
  const own = client ?? appClient();
  const { data, error } = await own.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`signing ${email} in failed: ${error.message}`);
  return { client: own, session: data.session, user: data.user };
}

// Polls check every 100 ms until it answers something truthy, and answers that; throws after
// timeoutMs, naming what it waited for.
export async function waitUntil(check, what, timeoutMs = DEADLINE_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Runs body while holding the machine's lock named `name`, so test files running side by side
// take turns at a resource there is one of, such as the app's fixed Google sign-in ports (the
// first free one is taken, so a case beside another would get the second). The lock is a folder
// in the temporary folder holding its holder's pid; one whose holder is gone is taken over.
export async function holdingLock(name, body, timeoutMs = 5 * DEADLINE_MS) {
  const lock = join(tmpdir(), `zendaro-e2e-${name}.lock`);
  const end = Date.now() + timeoutMs;
  for (;;) {
    // The folder gets its place with the pid already inside, so a holder is always named.
    const mine = mkdtempSync(`${lock}.`);
    writeFileSync(join(mine, 'pid'), String(process.pid));
    try {
      renameSync(mine, lock);
      break;
    } catch (error) {
      rmSync(mine, { recursive: true, force: true });
      if (error.code !== 'EEXIST' && error.code !== 'ENOTEMPTY') throw error;
    }
    let holder = NaN;
    try { holder = Number(readFileSync(join(lock, 'pid'), 'utf8')); } catch { /* just released */ }
    if (holder > 0 && !processAlive(holder)) rmSync(lock, { recursive: true, force: true });
    if (Date.now() > end) throw new Error(`timed out waiting for the ${name} lock (held by ${holder})`);
    await new Promise((r) => setTimeout(r, 200));
  }
  try {
    return await body();
  } finally {
    rmSync(lock, { recursive: true, force: true });
  }
}

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

// The lock of the app's Google sign-in ports (authController's GOOGLE_PORTS).
export const holdingSignInPorts = (body) => holdingLock('sign-in-ports', body);

// A command invoked on the page's test bridge client; answers the reply ({ok, value} or {ok, error}).
// `activeUser` adds `userId: null` (the active profile's owner) unless the arguments name one.
export const invokeIn = (page, cmd, args = {}, { activeUser = false } = {}) =>
  page.evaluate(([c, a]) => window.__e2e.invoke(c, a), [cmd, activeUser ? { userId: null, ...args } : args]);

// The command's value; throws with the command's name on a refusal.
export async function answerIn(page, cmd, args = {}, options = {}) {
  const reply = await invokeIn(page, cmd, args, options);
  if (!reply.ok) throw new Error(`${cmd}: ${reply.error}`);
  return reply.value;
}

// Moves the page clock, which runs in every page of the context: when the app closes a window
// meanwhile (the widget's watchdog recreating a silent widget), the call fails for that page
// although the asked one is fine, and it is made again.
export async function runClock(page, ms) {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await page.clock.runFor(ms);
    } catch (error) {
      if (page.isClosed() || attempt === 2 || !/has been closed/.test(String(error?.message))) throw error;
    }
  }
}

// Installs the page clock in every page of the context. A page the app opens while it is being
// installed can miss the clock's script and fail the call; the pages are awaited and it is asked
// again (a second install of a page's clock only sets its time again).
export async function installClock(app, options) {
  for (let attempt = 0; ; attempt += 1) {
    await app.opened();
    try {
      return await app.context.clock.install(options);
    } catch (error) {
      if (attempt === 2 || !/reading 'controller'|has been closed/.test(String(error?.message))) throw error;
    }
  }
}

// The dashboard home's heading: its greeting.
export const HOME_HEADING = /^Good (morning|afternoon|evening), /;

// Waits until the main window's start-up routing has settled on that screen.
export const routedTo = (page, screen) => page.waitForFunction(
  (want) => document.querySelector('.startup-root[data-gate="resolved"]')?.getAttribute('data-screen') === want, screen,
  { timeout: DEADLINE_MS });

// Saves the page as views/<name>.png in the output folder. With `heading` it first waits for the
// dashboard page's heading showing it and a frame painted after it: the pages load lazily, and a
// shot taken before would show the shell around an empty page area. `settleMs` lets entry
// animations (which announce no end) run out first.
export async function shot(page, name, { heading, settleMs = 0 } = {}) {
  if (heading) {
    await page.locator('#page-content h1').filter({ hasText: heading }).first().waitFor();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
  if (settleMs > 0) await page.waitForTimeout(settleMs);
  const views = join(outputDir, 'views');
  mkdirSync(views, { recursive: true });
  await page.screenshot({ path: join(views, `${name}.png`) });
}

// Runs body with the page in the dark theme, then back to following the system.
export async function withDarkTheme(main, body) {
  await main.evaluate(() => window.__zendaroTestHost.setThemePreference('dark'));
  await main.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
  await body();
  await main.evaluate(() => window.__zendaroTestHost.setThemePreference('auto'));
  await main.waitForFunction(() => document.documentElement.getAttribute('data-theme') !== 'dark');
}

// The newest widget page, shown from the tray, once it draws and listens for main's messages.
export async function showWidgetFromTray({ control, windowPage }) {
  const from = control.notices.length;
  await control.op('tray.click', { item: 'tray_show_widget' });
  await control.waitFor((n) => n.kind === 'window-opened' && n.label === 'mini' && control.notices.indexOf(n) >= from);
  return waitUntil(async () => {
    const page = await windowPage('mini').catch(() => null);
    if (!page || page.isClosed()) return null;
    const ready = await page.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === 'widget:message'), null, { timeout: 5000 })
      .then(() => true, () => false);
    return ready && !page.isClosed() ? page : null;
  }, 'the widget listening');
}

// The widget page at its window's size, in the light and the dark theme (main sets it for every
// window), as views/<prefix>-<name>-<theme>.png; main follows the light theme again after.
export async function widgetShots(main, widget, prefix, name) {
  await widget.setViewportSize({ width: 400, height: 556 });
  const views = join(outputDir, 'views');
  mkdirSync(views, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await main.evaluate((t) => window.__zendaroTestHost.setThemePreference(t), theme);
    await widget.waitForFunction((t) => document.documentElement.getAttribute('data-theme') === t, theme);
    await widget.waitForTimeout(300);
    await widget.screenshot({ path: join(views, `${prefix}-${name}-${theme}.png`), omitBackground: true });
  }
  await main.evaluate(() => window.__zendaroTestHost.setThemePreference('light'));
}

// Main restores a session of a stand-in account from the keychain, as after a past run of the app,
// and waits for its profile to be linked; with `onboard` the profile finishes onboarding too (the
// dashboard opens only then). The account is `user`, or a fresh one named by `prefix`. Answers the
// user and the linked profile.
export async function signedInMain(control, main, { user, prefix = 'e2e', onboard = true } = {}) {
  const { newUser } = await import('../../hosted/tests/helpers.mjs');
  const account = user ?? await newUser(prefix);
  const { session } = await signInAccount(account.email);
  await control.op('keychain.set', { token: session.refresh_token });
  await main.reload();
  // Every restore links again, and a link empties the profile slot until its reopen: a store
  // left open by an earlier start answers before that, so wait for this page's link to finish.
  await waitUntil(() => main.evaluate(() => {
    const { sent, received } = window.__e2e.wire;
    const link = sent.find((m) => m.kind === 'invoke' && m.cmd === 'link_auth_user');
    return Boolean(link) && received.some((m) => m.kind === 'reply' && m.id === link.id);
  }), 'the restored session linked');
  const profile = await waitUntil(async () => {
    const reply = await invokeIn(main, 'get_current_user');
    return reply.ok && reply.value?.auth_user_id === account.id ? reply.value : null;
  }, 'the linked profile');
  // The link is answered once the root commits it; the profile's own store opens just after.
  await waitUntil(async () => (await invokeIn(main, 'get_today_time_entries_local', { userId: null })).ok, 'the profile store open');
  if (onboard) {
    // With an answer, as a journey finished here leaves one: the account's profile can only say
    // complete with answers, and a later start's restore pulls what the push made of it.
    await answerIn(main, 'save_onboarding_response', { questionKey: 'onboarding-v3', value: { version: 4, step: 'done', answers: { name: 'Ana' } } });
    await answerIn(main, 'complete_onboarding', { id: profile.id, step: 'done' });
  }
  return { user: account, profile };
}

// The privacy notice the app asks agreement to now.
export const CONSENT_VERSION = '2026-10-01-v4';

// The account finished onboarding on another device and agreed to the current notice there: its
// hosted profile and its journey's answer, which each desktop's start-up restore brings.
export async function onboardedElsewhere(user) {
  const journey = { version: 4, step: 'done', answers: { name: 'Ana' } };
  const consent = { policy_version: CONSENT_VERSION, accepted_at: '2026-10-02T08:00:00+00:00', consent_text_hash: 'sha256:other-device' };
  const profile = await user.client.from('profiles').upsert({
    auth_user_id: user.id, email: user.email, onboarding_completed: true, onboarding_data: { v4: journey }, privacy_consent_data: consent,
  });
  assert.equal(profile.error, null, JSON.stringify(profile.error));
  const answer = await user.client.from('onboarding_responses').upsert({
    id: randomUUID(), user_id: user.id, question_key: 'onboarding-v3', response_value: journey,
    onboarding_version: 'v1', answered_at: '2026-10-02T08:00:00+00:00',
  }, { onConflict: 'user_id,question_key,onboarding_version' });
  assert.equal(answer.error, null, JSON.stringify(answer.error));
}

// Settings › Help › Show: the diagnostics' "Sync queue" line once it is read; the dialog closed again.
export async function diagnosticsQueue(dashboard) {
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
  await dashboard.getByRole('tab', { name: 'Help' }).click();
  await dashboard.getByRole('button', { name: 'Show', exact: true }).click();
  const value = dashboard.locator('.prefs-diagnostics dt', { hasText: 'Sync queue' }).locator('xpath=following-sibling::dd[1]');
  await waitUntil(async () => !(await value.textContent()).includes('…'), 'the sync queue read');
  const line = (await value.textContent()).trim();
  await dashboard.getByRole('button', { name: 'Close settings' }).click();
  await dashboard.waitForFunction(() => !document.querySelector('dialog.nl-settings')?.open);
  return line;
}
// One query on a store file, as the sqlite3 shell prints its rows. The app may be writing the file
// meanwhile: the shell waits for its lock as the app's own connections do, instead of failing at once.
export const sql = (file, query) => execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 5000', file, query], { encoding: 'utf8' }).trim();

const FINISHED_JOURNEY = { v4: { version: 4, step: 'done', answers: { name: 'Ana' } } };

// A fresh account (named by `prefix`) that finished onboarding on another device, signed in on
// main's door as a person would: the app finds the finished journey on the account's hosted
// profile, stores its answers on this device and goes to tracking. The device has agreed to the
// current notice. Answers the account, the linked profile and the profile's store file.
export async function onboardedMain({ host, control }, main, { prefix = 'e2e' } = {}) {
  const { newUser } = await import('../../hosted/tests/helpers.mjs');
  const user = await newUser(prefix);
  const upsert = await user.client.from('profiles').upsert({ auth_user_id: user.id, email: user.email, onboarding_completed: true, onboarding_data: FINISHED_JOURNEY });
  if (upsert.error) throw new Error(`the onboarded profile was not stored: ${upsert.error.message}`);
  await main.locator('[data-auth-step="door"]').waitFor();
  await main.getByRole('button', { name: 'Continue with email' }).click();
  await main.getByLabel('Email address').fill(user.email);
  await main.getByLabel('Password', { exact: true }).fill(FIXTURE_PASSWORD);
  await main.getByRole('button', { name: 'Sign in', exact: true }).click();
  await routedTo(main, 'tracking');
  const profile = await waitUntil(async () => {
    const reply = await invokeIn(main, 'get_current_user');
    return reply.ok && reply.value?.auth_user_id === user.id ? reply.value : null;
  }, 'the linked profile');
  await waitUntil(async () => (await invokeIn(main, 'get_today_time_entries_local', { userId: null })).ok, 'the profile store open');
  // The profile's own mark stands for what a pull of the account's profile row would bring.
  await answerIn(main, 'complete_onboarding', { id: profile.id, step: 'done' });
  const dataDb = join(host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db');
  await waitUntil(() => existsSync(dataDb), 'the profile store');
  sql(dataDb, `INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash)
    VALUES ('${randomUUID()}', '${user.id}', '${CONSENT_VERSION}', '2026-10-01T00:00:00+00:00', 'sha256:e2e');`);
  return { user, profile, dataDb };
}

// A command picked in the dashboard's command palette, as a person types it.
export async function paletteCommand(dashboard, name) {
  await dashboard.keyboard.press('Control+K');
  const field = dashboard.getByRole('combobox', { name: 'Search commands' });
  await field.waitFor();
  await field.fill(name);
  await dashboard.getByRole('option', { name }).click();
  await dashboard.locator('dialog.nl-palette').waitFor({ state: 'detached' });
}

// After an agreement to the current notice over one to `older`: the new row carries this build's
// digest of the wording, the older row stays, and the profile's record names the current notice.
export async function assertCurrentConsentStored(dataDb, older) {
  const { consentTextHash } = await import('../../ui/scripts/consentDigest.mjs');
  const digest = consentTextHash(pathToFileURL(join(root, 'ui') + '/'));
  assert.match(digest, /^sha256:[0-9a-f]{64}$/);
  assert.equal(sql(dataDb, `SELECT consent_text_hash FROM privacy_consents_local WHERE policy_version = '${CONSENT_VERSION}'`), digest);
  assert.equal(sql(dataDb, `SELECT count(*) FROM privacy_consents_local WHERE policy_version = '${older}'`), '1');
  assert.match(sql(dataDb, 'SELECT privacy_consent_data FROM user_profile'),
    new RegExp(`^\\{"accepted_at":"[^"]+","consent_text_hash":"${digest}","policy_version":"${CONSENT_VERSION}"\\}$`));
}

// The dashboard window at the size the specs shoot it, once its rail shows: opened from the tray as
// a person would, or with `page` straight on that page of the app.
export async function openDashboard({ control, windowPage, pages, open }, { page } = {}) {
  let dashboard;
  if (page) {
    dashboard = await open('dashboard', `index.html?view=dashboard&page=${page}`);
  } else {
    // The tray's item reaches the page only once main listens for it.
    await pages.get('main').waitForFunction(() =>
      window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === 'tray:open-dashboard'));
    await control.op('tray.click', { item: 'tray_dashboard' });
    dashboard = await windowPage('dashboard');
  }
  await dashboard.setViewportSize({ width: 1280, height: 820 });
  await dashboard.locator('#navigation').waitFor({ timeout: DEADLINE_MS });
  return dashboard;
}

// A private HOME and XDG folders; a test that restarts the host on one data folder makes one
// itself, hands it to every startHost as `home`, and removes `base` at the end.
export function tempHome() {
  const base = mkdtempSync(join(tmpdir(), 'zendaro-e2e-'));
  const env = { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' };
  for (const [key, sub] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_STATE_HOME', 'state'],
    ['XDG_CACHE_HOME', 'cache'], ['XDG_CONFIG_HOME', 'config'], ['XDG_RUNTIME_DIR', 'run']]) {
    const path = join(base, sub);
    mkdirSync(path, { recursive: true, mode: 0o700 });
    env[key] = path;
  }
  return { base, env };
}

// Runs the host and waits for its "listening on" line. Resolves with the running host, or with
// its exit when it ends before listening (the start-up failure tests want that). With `home`
// the host runs on that data folder and stop() leaves it in place; `args` go after the port and
// token (the updater's --update-base-url, --update-pubkey, --update-max-mb).
export function startHost({ env: extraEnv = {}, args: extraArgs = [], timeoutMs = DEADLINE_MS, home } = {}) {
  const token = randomBytes(24).toString('hex');
  const { base, env } = home ?? tempHome();
  const child = spawn(hostProgram, ['--port', '0', '--token', token, ...extraArgs], {
    env: { ...env, ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  return new Promise((ready, failed) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      failed(new Error(`test host did not start: ${stderr}`));
    }, timeoutMs);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:(\d+))/.exec(stdout);
      if (match) {
        clearTimeout(timer);
        ready({
          url: match[1], port: Number(match[2]), token, pid: child.pid, base, exited,
          get stdout() { return stdout; }, get stderr() { return stderr; },
          async stop() {
            if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM');
            // The timer is cleared so a stopped host keeps no test process waiting on it.
            let timer;
            const outcome = await Promise.race([exited, new Promise((r) => { timer = setTimeout(() => r(null), 15000); })]);
            clearTimeout(timer);
            if (!outcome) process.kill(child.pid, 'SIGKILL');
            if (!home) rmSync(base, { recursive: true, force: true });
            return outcome ?? (await exited);
          },
        });
      }
    });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    exited.then((outcome) => {
      clearTimeout(timer);
      ready({ exitedEarly: true, ...outcome, get stdout() { return stdout; }, get stderr() { return stderr; }, base });
    });
  });
}

// The control socket: requests with {id, op, args}; unsolicited window messages are kept.
export async function connectControl(host) {
  const socket = new WebSocket(`ws://127.0.0.1:${host.port}/control?token=${host.token}`);
  await new Promise((done, failed) => {
    socket.addEventListener('open', done, { once: true });
    socket.addEventListener('error', () => failed(new Error('control socket refused')), { once: true });
  });
  let nextId = 1;
  const pending = new Map();
  const notices = [];
  const waiters = [];
  const listeners = [];
  socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.kind) {
      notices.push(message);
      for (const listener of listeners) listener(message);
      for (const waiter of [...waiters]) waiter();
      return;
    }
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  });
  return {
    notices,
    onNotice(listener) { listeners.push(listener); },
    request(op, args = {}) {
      const id = nextId++;
      socket.send(JSON.stringify({ id, op, args }));
      return new Promise((done) => pending.set(id, done));
    },
    async op(op, args = {}) {
      const reply = await this.request(op, args);
      if (!reply.ok) throw new Error(`${op}: ${reply.error}`);
      return reply.value;
    },
    waitFor(predicate, timeoutMs = DEADLINE_MS) {
      return new Promise((done, failed) => {
        const check = () => {
          const found = notices.find(predicate);
          if (!found) return;
          waiters.splice(waiters.indexOf(check), 1);
          clearTimeout(timer);
          done(found);
        };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(check), 1);
          failed(new Error('no such control notice'));
        }, timeoutMs);
        waiters.push(check);
        check();
      });
    },
    close() { socket.close(); },
  };
}

// In every page, before the app's own scripts: a tap on the app's own /ipc socket (its address,
// what it sent, what it received), and a bridge client of the tests' own on a second connection
// under the page's label, for the cases that speak raw bridge messages.
function pageTools() {
  const Socket = window.WebSocket;
  const wire = { url: null, sent: [], received: [] };
  const record = (list, text) => {
    try {
      list.push(JSON.parse(text));
    } catch {
      list.push({ unparsed: String(text) });
    }
  };
  const isIpc = (url) => new URL(url, location.href).pathname === '/ipc';
  window.WebSocket = class TappedWebSocket extends Socket {
    constructor(url, protocols) {
      super(url, protocols);
      if (!isIpc(url)) return;
      wire.url = String(url);
      this.addEventListener('message', (m) => record(wire.received, m.data));
    }
    send(data) {
      if (isIpc(this.url)) record(wire.sent, data);
      super.send(data);
    }
  };

  const params = new URLSearchParams(location.search);
  const label = params.get('label');
  const token = params.get('token');
  let socket;
  let opened;
  let nextId = 1;
  const pending = new Map();
  const events = [];
  const connect = () => {
    if (!opened) {
      opened = new Promise((done, failed) => {
        socket = new Socket(`ws://${location.host}/ipc?label=${encodeURIComponent(label)}&token=${encodeURIComponent(token)}`);
        socket.onopen = () => done();
        socket.onerror = () => failed(new Error('ipc socket refused'));
        socket.onmessage = (m) => {
          const message = JSON.parse(m.data);
          if (message.kind === 'reply') {
            pending.get(message.id)?.(message);
            pending.delete(message.id);
          } else if (message.kind === 'event') {
            events.push({ event: message.event, payload: message.payload });
          }
        };
      });
    }
    return opened;
  };
  const call = async (message) => {
    await connect();
    const id = nextId++;
    const reply = new Promise((done) => pending.set(id, done));
    socket.send(JSON.stringify({ ...message, id }));
    const { ok, value, error } = await reply;
    return ok ? { ok, value } : { ok, error };
  };
  window.__e2e = {
    label,
    wire,
    events,
    invoke: (cmd, args = {}) => call({ kind: 'invoke', cmd, args }),
    shell: (op, fields = {}) => call({ ...fields, kind: 'shell', op }),
    // Answers once the host has taken the listen: a reply on the same socket comes after it.
    async listen(event) {
      await connect();
      socket.send(JSON.stringify({ kind: 'listen', event }));
      await call({ kind: 'invoke', cmd: 'get_text_scale_factor', args: {} });
    },
    async emit(event, target, payload) {
      await connect();
      socket.send(JSON.stringify({ kind: 'emit', event, target: target ?? null, payload: payload ?? null }));
    },
    // A targeted emit with an id: the host answers ok, or that no window has the label.
    emitTo: (event, target, payload) => call({ kind: 'emit', event, target, payload: payload ?? null }),
  };
}

// Settles once the app in this page has shown its own window, the last step of its start-up
// chrome: from then on a test's window operations are not undone by the app's.
export function appShownItsWindow(page, label, timeout = DEADLINE_MS) {
  return page.waitForFunction((own) => {
    const { sent, received } = window.__e2e.wire;
    const show = sent.find((m) => m.kind === 'shell' && m.op === 'window.show' && m.label === own);
    return Boolean(show) && received.some((m) => m.kind === 'reply' && m.id === show.id);
  }, label, { timeout, polling: 50 });
}

// The address a window's page has in the app: its own view and the host's query.
export function pageUrl(host, relative, label) {
  const url = new URL(relative.replace(/^\//, ''), `${host.url}/`);
  url.searchParams.set('host', 'ws');
  url.searchParams.set('token', host.token);
  url.searchParams.set('label', label);
  return url.toString();
}

// The promise's value, or the fallback once ms have passed (or when it rejects).
function withDeadline(promise, ms, fallback) {
  let timer;
  const deadline = new Promise((done) => { timer = setTimeout(() => done(fallback), ms); });
  return Promise.race([promise.catch(() => fallback), deadline]).finally(() => clearTimeout(timer));
}

const fileName = (text) => text.replace(/[^A-Za-z0-9_-]+/g, '-').replace(/^-+|-+$/g, '');

// What went wrong in a page while it ran: uncaught errors, console errors, refused requests.
function watchPage(page) {
  const problems = { errors: [], unauthorized: [] };
  page.on('pageerror', (error) => problems.errors.push(`uncaught: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.errors.push(`console: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() === 401) problems.unauthorized.push(response.url());
  });
  return problems;
}

// The suite's own stand-in (scripts/hosted-up's hosted.env), handed to every page before the app's
// scripts run: the web build keeps its default address, and suites side by side each reach theirs.
export const testBackend = () => (process.env.ZENDARO_HOSTED_URL && process.env.ZENDARO_HOSTED_PUBLISHABLE_KEY
  ? { supabaseUrl: process.env.ZENDARO_HOSTED_URL, supabaseKey: process.env.ZENDARO_HOSTED_PUBLISHABLE_KEY }
  : null);

const browserArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// One browser for every run in a test file: a launch costs seconds of CPU, and a context of its
// own keeps each run's storage, cookies and trace apart. One that crashed is launched again.
let browserLaunch = null;
async function sharedBrowser() {
  const running = browserLaunch && (await browserLaunch.catch(() => null));
  if (running?.isConnected()) return running;
  browserLaunch = chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
  return browserLaunch;
}
after(async () => {
  const running = browserLaunch && (await browserLaunch.catch(() => null));
  await running?.close().catch(() => {});
});

// One app run: the host, a browser, the main window's page, and a page for every window the app
// opens (closed again when the window goes). Every run leaves a screenshot of each window it
// still has at the end, at the window's own size; a failing one leaves a trace too. With `home`
// the host runs on that data folder (seeded beforehand), which the caller removes. Pages ask for
// reduced motion unless `motion` is set: the door's showcase and the candle's flicker otherwise keep
// headless Chromium's software compositor drawing, about a third of a case's CPU. Cases about motion
// set it; the motion paths are the unit tests' and the desktop cases'. `timezoneId` sets the pages'
// local time zone (the host keeps its own).
export async function withApp(t, body, { hostEnv, hostArgs, home, motion = false, timezoneId } = {}) {
  const host = await startHost({ env: hostEnv, args: hostArgs, home });
  if (host.exitedEarly) throw new Error(`test host ended at start (${host.code}): ${host.stderr}`);
  let ended = false;
  host.exited.then(() => { ended = true; });
  const browser = await sharedBrowser();
  const contexts = [];
  const newContext = async () => {
    const made = await browser.newContext({ reducedMotion: motion ? 'no-preference' : 'reduce', ...(timezoneId ? { timezoneId } : {}) });
    contexts.push(made);
    made.setDefaultTimeout(DEADLINE_MS);
    await made.addInitScript(pageTools);
    const backend = testBackend();
    if (backend) await made.addInitScript((b) => { window.__ZENDARO_TEST_BACKEND__ = b; }, backend);
    return made;
  };
  const context = await newContext();
  // DOM snapshots only: the trace's screencast encoded every frame the page drew and cost about a
  // fifth of the suite's CPU; a failing run still leaves its screenshots and its trace.
  await context.tracing.start({ screenshots: false, snapshots: true });
  const control = await connectControl(host);
  const pages = new Map();
  const problems = new Map();
  // A page in a browser profile of its own shares no storage with the others.
  const open = async (label, relative, { isolated = false } = {}) => {
    const into = isolated ? await newContext() : context;
    const page = await into.newPage();
    problems.set(page, watchPage(page));
    pages.set(label, page);
    await page.goto(pageUrl(host, relative, label));
    return page;
  };
  const opening = [];
  const fromNotices = new Map();
  let tearingDown = false;
  control.onNotice((notice) => {
    if (notice.kind === 'window-opened') {
      // A window the app opens while the run ends has no browser left to open in.
      if (tearingDown) return;
      const page = open(notice.label, notice.url);
      // Awaited by the test or the teardown; a page that fails to open after the body has ended
      // must not fail the run as an unhandled rejection.
      page.catch(() => {});
      fromNotices.set(notice.label, page);
      opening.push(page);
    } else if (notice.kind === 'window-closed') {
      const page = fromNotices.get(notice.label);
      fromNotices.delete(notice.label);
      page?.then(async (closing) => {
        if (pages.get(notice.label) === closing) pages.delete(notice.label);
        await closing.close();
      }).catch(() => {});
    }
  });
  // Resolves with the page of a window the app opened, once it has loaded.
  const windowPage = async (label, timeoutMs = DEADLINE_MS) => {
    if (!fromNotices.has(label)) await control.waitFor((n) => n.kind === 'window-opened' && n.label === label, timeoutMs);
    return fromNotices.get(label);
  };
  let failed = true;
  try {
    await open('main', 'index.html?view=main');
    await body({
      host, control, pages, context, open, windowPage,
      opened: () => Promise.all(opening),
      problemsOf: (page) => problems.get(page),
    });
    failed = false;
  } finally {
    tearingDown = true;
    await Promise.allSettled(opening);
    const name = fileName(t.name);
    const views = join(outputDir, 'views');
    mkdirSync(views, { recursive: true });
    const sizes = new Map();
    if (!ended) for (const state of await withDeadline(control.op('windows.dump'), 2000, [])) sizes.set(state.label, state.size);
    for (const [label, page] of pages) {
      if (page.isClosed()) continue;
      const size = sizes.get(label);
      if (size?.width > 0 && size?.height > 0) await page.setViewportSize(size).catch(() => {});
      await page.screenshot({ path: join(views, `${name}-${label}.png`) }).catch(() => {});
    }
    if (failed) {
      const folder = join(outputDir, name);
      mkdirSync(folder, { recursive: true });
      await context.tracing.stop({ path: join(folder, 'trace.zip') }).catch(() => {});
    } else {
      await context.tracing.stop().catch(() => {});
    }
    control.close();
    await Promise.allSettled(contexts.map((made) => made.close()));
    await host.stop();
  }
}
