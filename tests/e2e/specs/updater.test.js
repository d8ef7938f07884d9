import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import { DEADLINE_MS, withApp } from '../harness.js';
import { startUpdateStandin } from '../update_standin.js';

const HOOKS = '__zendaroTestHost';
const OLD_PROGRAM = '#!/bin/sh\necho the old program\n';

const updateState = (page) => page.evaluate((hooks) => window[hooks]?.updateState() ?? null, HOOKS);

// Polls the page's updater: the states go by faster than a listener set up late could see.
async function waitForPhase(page, phase) {
  const deadline = Date.now() + DEADLINE_MS;
  for (;;) {
    const state = await updateState(page);
    if (state?.phase === phase) return state;
    if (Date.now() > deadline) throw new Error(`the updater never reached "${phase}": ${JSON.stringify(state)}`);
    await sleep(50);
  }
}

// The app's own shell ops, as its socket sent them.
const shellOpsSent = (page) =>
  page.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'shell' && m.op.startsWith('updater.')).map((m) => m.op));

// An installed program in a folder of the test's own, and a stand-in offering a newer one.
async function installation(t) {
  const standin = await startUpdateStandin();
  const dir = mkdtempSync(join(tmpdir(), 'zendaro-install-'));
  t.after(async () => {
    await standin.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  const path = join(dir, 'Zendaro.AppImage');
  writeFileSync(path, OLD_PROGRAM);
  chmodSync(path, 0o755);
  const options = { hostEnv: { APPIMAGE: path }, hostArgs: standin.hostArgs() };
  return { standin, dir, path, options };
}

test('the main window checks at start and downloads; a dashboard follows and its restart installs', async (t) => {
  const { standin, dir, path, options } = await installation(t);
  const newProgram = randomBytes(256 * 1024);
  standin.publish({ version: '0.4.2', notes: 'Faster start.', bytes: newProgram });

  await withApp(t, async ({ control, pages, open }) => {
    const main = pages.get('main');
    const ready = await waitForPhase(main, 'ready');
    assert.deepEqual(ready, { phase: 'ready', version: '0.4.2', notes: 'Faster start.' });
    assert.deepEqual(await shellOpsSent(main), ['updater.check', 'updater.download']);
    assert.deepEqual(standin.requests(), ['/downloads/latest.json', '/packages/Zendaro-0.4.2.AppImage']);
    // Downloaded, not installed: the running program stays until the restart.
    assert.equal(readFileSync(path, 'utf8'), OLD_PROGRAM);

    const dashboard = await open('dashboard', 'index.html?view=dashboard');
    await dashboard.evaluate((hooks) => window[hooks].followUpdates(), HOOKS);
    assert.deepEqual(await waitForPhase(dashboard, 'ready'), ready);

    await dashboard.evaluate((hooks) => window[hooks].requestUpdateRestart(), HOOKS);
    assert.deepEqual(await waitForPhase(dashboard, 'installing'), { phase: 'installing', version: '0.4.2' });
    // The restart waits for the quit delay on the host's clock, as the tray's Quit does.
    const deadline = Date.now() + DEADLINE_MS;
    while ((await control.op('app.restarts')) < 1) {
      assert.ok(Date.now() < deadline, 'restart_app never restarted');
      await control.op('clock.advance', { ms: 800 });
      await sleep(50);
    }
    assert.equal(await control.op('app.restarts'), 1);
    assert.deepEqual(readFileSync(path), newProgram);
    assert.equal(statSync(path).mode & 0o777, 0o755);
    assert.deepEqual(readdirSync(dir), ['Zendaro.AppImage']);
    assert.deepEqual(await shellOpsSent(main), ['updater.check', 'updater.download', 'updater.install']);
  }, options);
});

test('a package that does not match its signature shows an error and replaces nothing', async (t) => {
  const { standin, dir, path, options } = await installation(t);
  standin.publish({ version: '0.4.2', bytes: randomBytes(64 * 1024) });
  standin.setBadSignature(true);

  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    const failed = await waitForPhase(main, 'error');
    assert.match(failed.message, /signature/i);
    assert.equal(failed.version, undefined);
    assert.equal(readFileSync(path, 'utf8'), OLD_PROGRAM);
    assert.deepEqual(readdirSync(dir), ['Zendaro.AppImage']);

    // Nothing was kept to install: a restart request does nothing.
    assert.equal(await main.evaluate((hooks) => window[hooks].requestUpdateRestart(), HOOKS), false);
    assert.equal(await control.op('app.restarts'), 0);
    assert.deepEqual(await shellOpsSent(main), ['updater.check', 'updater.download']);
  }, options);
});
