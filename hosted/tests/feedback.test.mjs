// The feedback function, called the way the form calls it: plain fetch with the publishable key.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { dev, publishableKey, url } from './helpers.mjs';

const send = (payload) => fetch(`${url}/functions/v1/feedback_submit_v2`, {
  method: 'POST',
  headers: { apikey: publishableKey, authorization: `Bearer ${publishableKey}`, 'content-type': 'application/json' },
  body: JSON.stringify(payload),
});

const report = (extra = {}) => ({
  board: 'bugs',
  platform: 'linux',
  title: 'The timer skips a second',
  body: 'Start a session and watch the clock.\n\nZendaro 0.1.0 · Linux',
  author_name: 'Ada',
  email: 'ada@example.com',
  website: '',
  device_id: randomUUID(),
  ...extra,
});

describe('feedback_submit_v2', () => {
  before(async () => { await dev('truncate'); });

  test('a valid report is stored as sent; the sixth from one device in an hour is refused', async () => {
    const device = randomUUID();
    for (let i = 0; i < 5; i += 1) {
      const r = await send(report({ device_id: device, title: `Report ${i}`, board: i % 2 ? 'features' : 'bugs' }));
      assert.equal(r.status, 200);
      assert.deepEqual(await r.json(), { ok: true });
    }
    const sixth = await send(report({ device_id: device }));
    assert.equal(sixth.status, 429);
    assert.deepEqual(await sixth.json(), { error: 'rate_limited' });
    const stored = await dev('feedback', {}, { method: 'GET' });
    assert.equal(stored.length, 5);
    assert.equal(stored[0].title, 'Report 4');
    assert.equal(stored[0].platform, 'linux');
    assert.equal(stored[0].device_id, device);
  });

  test('the honeypot answers 200 and stores nothing', async () => {
    const before = (await dev('feedback', {}, { method: 'GET' })).length;
    const r = await send(report({ website: 'http://spam.example' }));
    assert.equal(r.status, 200);
    assert.equal((await dev('feedback', {}, { method: 'GET' })).length, before);
  });

  const invalid = [
    ['a 4201-character body', { body: 'x'.repeat(4201) }],
    ['a nine-character body', { body: '123456789' }],
    ['an empty title', { title: '   ' }],
    ['a 121-character title', { title: 't'.repeat(121) }],
    ['an unknown board', { board: 'ideas' }],
    ['an unknown platform', { platform: 'beos' }],
    ['an address without a dot', { email: 'ada@example' }],
    ['an address with a space', { email: 'ada lovelace@example.com' }],
    ['no author', { author_name: '' }],
    ['a device id that is not a UUID', { device_id: 'abc' }],
  ];
  for (const [label, change] of invalid) {
    test(`refused with 400: ${label}`, async () => {
      const r = await send(report(change));
      assert.equal(r.status, 400);
      assert.ok((await r.json()).error);
    });
  }

  test('the limits: 4200 characters pass, a report without a device id passes, too big is refused', async () => {
    assert.equal((await send(report({ body: 'y'.repeat(4200) }))).status, 200);
    const noDevice = report();
    delete noDevice.device_id;
    assert.equal((await send(noDevice)).status, 200);
    const huge = await send(report({ body: 'z'.repeat(40 * 1024) }));
    assert.equal(huge.status, 413);
  });

  test('CORS preflight and a missing key', async () => {
    const preflight = await fetch(`${url}/functions/v1/feedback_submit_v2`, { method: 'OPTIONS' });
    assert.equal(preflight.status, 204);
    const r = await fetch(`${url}/functions/v1/feedback_submit_v2`, { method: 'POST', body: JSON.stringify(report()) });
    assert.equal(r.status, 401);
  });
});
