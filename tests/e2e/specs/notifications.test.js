// The sleep notice as a desktop notification: a session started from the popup, the page clock
// jumping 16 s (the computer slept), the notice posted through main's notification manager to the
// host's notifier; and a refused post leaving the app as it was.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, onboardedMain, shot, waitUntil, withApp } from '../harness.js';

const status = (main) => main.getByRole('group', { name: 'Current session' });

async function popupSignedIn({ host, control, pages }) {
  const main = pages.get('main');
  const logs = [];
  main.on('console', (message) => logs.push(message.text()));
  await main.setViewportSize({ width: 372, height: 614 });
  await onboardedMain({ host, control }, main, { prefix: 'notify' });
  await answerIn(main, 'create_project_local', { userId: null, name: 'Writing' });
  await main.reload();
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  await status(main).getByText('Not tracking').waitFor();
  return { main, logs };
}

// Starts from the popup, lets a few ticks pass, then moves the page's clock 16 s ahead.
async function sleepThroughASession(control, main, name) {
  await control.op('input.set', { hold: true });
  await main.getByRole('button', { name: 'Start tracking' }).click();
  await waitUntil(async () => (await answerIn(main, 'get_today_time_entries_local', { userId: null })).some((e) => e.is_active), 'the running entry');
  await main.waitForTimeout(3000);
  await shot(main, `notifications-${name}-before`, { settleMs: 120 });
  return main.evaluate(() => {
    const real = Date.now.bind(Date);
    Date.now = () => real() + 16000;
    return real();
  });
}

test('the sleep notice reaches the desktop through the notification manager', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await popupSignedIn(app);
    await sleepThroughASession(control, main, 'sleep');
    const posts = await waitUntil(async () => {
      const list = await control.op('notifications.list');
      return list.length > 0 ? list : null;
    }, 'the sleep notice posted');
    assert.equal(posts.length, 1);
    assert.equal(posts[0].title, 'Tracking stopped');
    assert.match(posts[0].body, /^Your computer went to sleep — the session was saved at \d{1,2}:\d{2}/);
    await status(main).getByText('Not tracking').waitFor();
    await shot(main, 'notifications-sleep-after', { settleMs: 120 });
    const [record] = await answerIn(main, 'get_active_notifications');
    assert.equal(record.title, 'Tracking stopped');
    assert.equal(record.timeoutMs, 5000);
  });
});

test('a refused post is logged as a failed result and the popup goes on', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, logs } = await popupSignedIn(app);
    await control.op('notifications.failNext', { error: 'No notification service on the session bus' });
    await sleepThroughASession(control, main, 'refused');
    await status(main).getByText('Not tracking').waitFor();
    await waitUntil(() => logs.some((line) => line.startsWith('[NOTIFICATIONS] Not shown:') && line.includes('No notification service on the session bus')), 'the failed result in the manager log');
    const reply = await main.evaluate(() => {
      const { sent, received } = window.__e2e.wire;
      const ask = sent.find((m) => m.kind === 'invoke' && m.cmd === 'show_simple_notification');
      return received.find((m) => m.kind === 'reply' && m.id === ask?.id) ?? null;
    });
    assert.equal(reply?.value?.success, false);
    assert.deepEqual(await control.op('notifications.list'), []);
    assert.deepEqual(await answerIn(main, 'get_active_notifications'), []);
    await shot(main, 'notifications-refused-after', { settleMs: 120 });
    // The popup still answers: a new session starts from it.
    await main.getByRole('button', { name: 'Start tracking' }).click();
    await waitUntil(async () => (await answerIn(main, 'get_today_time_entries_local', { userId: null })).some((e) => e.is_active), 'a new running entry');
  });
});
