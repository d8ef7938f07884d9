// The remote procedures: workspace rename and the weekly leaderboard.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, dev, newUser } from './helpers.mjs';

const orgOf = async (user) => (await user.client.from('org_members').select('org_id').eq('user_id', user.id).limit(1)).data[0].org_id;

describe('rename_org', () => {
  let owner;
  let admin;
  let member;
  let stranger;
  let orgId;
  before(async () => {
    [owner, admin, member, stranger] = await Promise.all(['owner', 'admin', 'member', 'stranger'].map((p) => newUser(p)));
    orgId = await orgOf(owner);
    await dev('org-members', { org_id: orgId, user_id: admin.id, role: 'admin' });
    await dev('org-members', { org_id: orgId, user_id: member.id, role: 'member' });
  });

  test('owner and admin rename; the stored, trimmed name comes back', async () => {
    let { data, error } = await owner.client.rpc('rename_org', { p_org_id: orgId, p_name: '  Studio North ' });
    assert.equal(error, null);
    assert.equal(data, 'Studio North');
    ({ data, error } = await admin.client.rpc('rename_org', { p_org_id: orgId, p_name: 'Studio South' }));
    assert.equal(data, 'Studio South');
    const org = await member.client.from('orgs').select('name').eq('id', orgId);
    assert.equal(org.data[0].name, 'Studio South');
  });

  const refusals = [
    { who: 'a member', user: () => member, name: 'Mine now', code: '42501', message: /owner or admin/i },
    { who: 'a non-member', user: () => stranger, name: 'Mine now', code: '42501', message: /owner or admin/i },
    { who: 'the owner, 61 characters', user: () => owner, name: 'x'.repeat(61), code: '22023' },
    { who: 'the owner, only spaces', user: () => owner, name: '   ', code: '22023' },
  ];
  for (const r of refusals) {
    test(`refused for ${r.who}`, async () => {
      const { data, error } = await r.user().client.rpc('rename_org', { p_org_id: orgId, p_name: r.name });
      assert.equal(data, null);
      assert.equal(error?.code, r.code);
      if (r.message) assert.match(error.message, r.message);
    });
  }

  test('refused without a session', async () => {
    const { error } = await anonClient().rpc('rename_org', { p_org_id: orgId, p_name: 'Anon' });
    assert.equal(error?.code, '42501');
  });
});

// The local Monday the client sends: this week's, in UTC terms for the test.
function mondayOf(date) {
  const d = new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate()));
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}
const week = mondayOf(new Date());
const shiftDays = (day, n) => new Date(Date.parse(`${day}T00:00:00Z`) + n * 86400000).toISOString().slice(0, 10);

describe('leaderboard', () => {
  before(async () => { await dev('truncate'); });

  test('join, one rename a day, and the name rules again on the server', async () => {
    const user = await newUser('lb-name');
    const join = (name, country = null) => user.client.rpc('leaderboard_join', { p_name: name, p_country: country });
    assert.deepEqual(await join('Ada  Lovelace ', 'GB').then((r) => [r.data, r.error]), [true, null]);
    const me = await user.client.rpc('leaderboard_me', { p_week: week });
    assert.equal(me.data.display_name, 'Ada Lovelace');
    assert.equal(me.data.country, 'GB');
    assert.equal((await join('Ada Lovelace', 'FR')).data, true, 'same name, new country');
    assert.equal((await join('Countess')).data, true, 'first rename');
    const second = await join('Countess Ada');
    assert.equal(second.error?.code, '22023');
    assert.match(second.error.message, /once a day/);
    // Leaving and coming back under another name is still a rename.
    assert.equal((await user.client.rpc('leaderboard_leave', {})).data, true);
    assert.match((await join('Somebody Else')).error?.message ?? '', /once a day/);
  });

  const badNames = [
    ['one character', 'A'],
    ['25 characters', 'a'.repeat(25)],
    ['two punctuation marks', '!!'],
    ['a zero-width space', 'Ad\u200Ba'],
    ['a control character', 'Ad\u0007a'],
  ];
  for (const [label, name] of badNames) {
    test(`a name with ${label} is refused with 22023`, async () => {
      const user = await newUser('lb-bad');
      const { data, error } = await user.client.rpc('leaderboard_join', { p_name: name, p_country: null });
      assert.equal(data, null);
      assert.equal(error?.code, '22023');
    });
  }

  test('a zero-width joiner is allowed, an unknown country is not', async () => {
    const user = await newUser('lb-zwj');
    assert.equal((await user.client.rpc('leaderboard_join', { p_name: 'A\u200DB', p_country: null })).data, true);
    const country = await user.client.rpc('leaderboard_join', { p_name: 'A\u200DB', p_country: 'XX' });
    assert.equal(country.error?.code, '22023');
  });

  test('submit bounds', async () => {
    const user = await newUser('lb-submit');
    const submit = (p_week, p_minutes, p_days) => user.client.rpc('leaderboard_submit', { p_week, p_minutes, p_days });
    assert.equal((await submit(week, 30, 1)).data, false, 'not joined');
    await user.client.rpc('leaderboard_join', { p_name: 'Submitter', p_country: null });
    const cases = [
      { args: [week, 600, 1], data: true },
      { args: [week, 601, 1], code: '22023' },
      { args: [week, 10, 8], code: '22023' },
      { args: [week, -1, 1], code: '22023' },
      { args: [shiftDays(week, 1), 10, 1], data: false },
      { args: [shiftDays(week, -21), 10, 1], data: false },
      { args: [shiftDays(week, 14), 10, 1], data: false },
      { args: [shiftDays(week, -7), 10, 1], data: true },
    ];
    for (const c of cases) {
      const { data, error } = await submit(...c.args);
      if (c.code) assert.equal(error?.code, c.code, JSON.stringify(c.args));
      else assert.equal(data, c.data, JSON.stringify(c.args));
    }
    const me = await user.client.rpc('leaderboard_me', { p_week: week });
    assert.equal(me.data.active_minutes, 600);
    assert.equal(me.data.days_counted, 1);
  });

  test('top ranks with ties and never shows who is behind a name', async () => {
    const people = await Promise.all(['p1', 'p2', 'p3', 'p4'].map((p) => newUser(`lb-${p}`)));
    const minutes = [900, 700, 700, 650];
    for (const [i, p] of people.entries()) {
      await p.client.rpc('leaderboard_join', { p_name: `Person ${i + 1}`, p_country: null });
      assert.equal((await p.client.rpc('leaderboard_submit', { p_week: week, p_minutes: minutes[i], p_days: 3 })).data, true);
    }
    const { data, error } = await people[2].client.rpc('leaderboard_top', { p_week: week, p_limit: 50 });
    assert.equal(error, null);
    assert.ok(data.length <= 10);
    const mine = data.filter((r) => r.display_name.startsWith('Person '));
    assert.deepEqual(mine.map((r) => [r.display_name, r.rank, r.tied, r.is_me]), [
      ['Person 1', mine[0].rank, false, false],
      ['Person 2', mine[0].rank + 1, true, false],
      ['Person 3', mine[0].rank + 1, true, true],
      ['Person 4', mine[0].rank + 3, false, false],
    ]);
    for (const row of data) {
      assert.deepEqual(Object.keys(row).sort(), ['active_minutes', 'country', 'days_counted', 'display_name', 'is_me', 'rank', 'row_key', 'tied']);
    }
    const me = await people[2].client.rpc('leaderboard_me', { p_week: week });
    assert.equal(me.data.rank, mine[2].rank);
    assert.equal(me.data.people, data.length);
  });

  test('me when not joined', async () => {
    const user = await newUser('lb-me');
    const { data } = await user.client.rpc('leaderboard_me', { p_week: week });
    assert.equal(data.joined, false);
    assert.equal(data.rank, null);
    assert.equal(typeof data.people, 'number');
  });

  test('three reports hide a name; the eleventh report of a day does not count', async () => {
    const join = async (prefix, minutes = 50) => {
      const user = await newUser(prefix);
      await user.client.rpc('leaderboard_join', { p_name: prefix.replace(/-/g, ' '), p_country: null });
      await user.client.rpc('leaderboard_submit', { p_week: week, p_minutes: minutes, p_days: 1 });
      return user;
    };
    const target = await join('Target-Name', 300);
    const reporters = await Promise.all(['Rep-One', 'Rep-Two', 'Rep-Three'].map((p) => join(p)));
    const keyOf = async (viewer, name) => (await viewer.client.rpc('leaderboard_top', { p_week: week, p_limit: 10 }))
      .data.find((r) => r.display_name === name)?.row_key;
    const key = await keyOf(reporters[0], 'Target Name');
    assert.ok(key);
    const report = (user, k) => user.client.rpc('leaderboard_report', { p_row_key: k }).then((r) => r.data);

    assert.equal(await report(target, key), false, 'own entry');
    assert.equal(await report(reporters[0], 'not-a-key'), false, 'unknown key');
    assert.equal(await report(reporters[0], key), true);
    assert.equal(await report(reporters[0], key), false, 'repeat');
    assert.equal(await report(reporters[1], key), true);
    assert.equal(await report(reporters[2], key), true);
    assert.equal(await keyOf(reporters[0], 'Target Name'), undefined);
    const me = await target.client.rpc('leaderboard_me', { p_week: week });
    assert.deepEqual([me.data.hidden, me.data.hidden_reason, me.data.rank], [true, 'reports', null]);
    assert.equal(await report(target, await keyOf(target, 'Rep One')), false, 'hidden people cannot report');

    // A moderator hide survives leaving and rejoining.
    await dev('leaderboard/hide', { user_id: reporters[2].id, reason: 'moderator' });
    await reporters[2].client.rpc('leaderboard_leave', {});
    await reporters[2].client.rpc('leaderboard_join', { p_name: 'Rep Three', p_country: null });
    const hidden = await reporters[2].client.rpc('leaderboard_me', { p_week: week });
    assert.equal(hidden.data.hidden_reason, 'moderator');

    const heavy = await join('Heavy-Reporter');
    const answers = [];
    for (let i = 0; i < 11; i += 1) {
      // Each new name tops the board, so its key is in the reporter's top ten.
      const name = `Named ${String.fromCharCode(65 + i)}x`;
      const u = await newUser('lb-named');
      await u.client.rpc('leaderboard_join', { p_name: name, p_country: null });
      await u.client.rpc('leaderboard_submit', { p_week: week, p_minutes: 3000 + i, p_days: 7 });
      const key = await keyOf(heavy, name);
      assert.ok(key, name);
      answers.push(await report(heavy, key));
    }
    assert.equal(answers.filter((a) => a === true).length, 10);
    assert.equal(answers[10], false);
  });
});
