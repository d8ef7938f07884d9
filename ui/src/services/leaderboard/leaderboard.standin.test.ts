// The leaderboard against the hosted stand-in with the real client library: the service through
// main's relay op table as the dashboard reaches it, then the procedures called around the app,
// which must refuse what the client's own checks would have stopped, and the country list the
// app ships beside the one the procedures accept.
import { describe, expect, it } from 'vitest';
import { runRequest } from '../hostedRelay/relayHost';
import type { AppSupabaseClient } from '../supabaseClient';
import { dbSession, signedInUser } from '../../test/standinSession';
import { LEADERBOARD_COUNTRY_CODES } from './countries';
import { createLeaderboardService } from './leaderboardClient';
import { leaderboardWeeks } from './leaderboardWeeks';

// The board's weeks are the person's own; the stand-in's window allows a day either side of UTC.
const weeks = leaderboardWeeks();
const week = weeks.this.start;

function shiftWeeks(monday: string, n: number): string {
  const date = new Date(`${monday}T12:00:00Z`);
  date.setUTCDate(date.getUTCDate() + 7 * n);
  return date.toISOString().slice(0, 10);
}

function serviceFor(id: string, client: AppSupabaseClient) {
  const logs: unknown[][] = [];
  const service = createLeaderboardService({
    call: (op, args) => runRequest({ id: 'standin', op, args, from: 'dashboard' }, { client: async () => client, sessionUserId: () => id }),
    configured: () => true,
    userId: () => id,
    now: () => Date.now(),
    log: (...args) => void logs.push(args),
  });
  return { service, logs };
}

async function joined(prefix: string, name: string, minutes = 60) {
  const user = await signedInUser(prefix);
  const { service } = serviceFor(user.id, user.client);
  expect(await service.joinLeaderboard(name, '')).toEqual({ ok: true, value: true });
  expect(await service.submitLeaderboardWeeks([{ week, minutes, days: 1 }])).toEqual({ ok: true, value: true });
  return { ...user, service };
}

async function sql(query: string): Promise<string> {
  const db = dbSession();
  try {
    return await db.query(query);
  } finally {
    await db.close();
  }
}

describe('the leaderboard through the relay', () => {
  it('joins, submits both weeks capped, reads itself and the top ten, and leaves', async () => {
    const { id, client } = await signedInUser('lb-relay');
    const { service, logs } = serviceFor(id, client);
    expect(await service.fetchLeaderboardMe(week)).toMatchObject({ ok: true, value: { joined: false, rank: null } });
    expect(await service.submitLeaderboardWeeks([{ week, minutes: 30, days: 1 }])).toEqual({ ok: false, reason: 'refused' });

    expect(await service.joinLeaderboard('  Relay \u00A0 Person ', 'GB')).toEqual({ ok: true, value: true });
    const submitted = await service.submitLeaderboardWeeks([
      { week, minutes: 700, days: 1 },
      { week: weeks.last.start, minutes: 5000, days: 9 },
    ]);
    expect(submitted).toEqual({ ok: true, value: true });
    const me = await service.fetchLeaderboardMe(week);
    expect(me).toMatchObject({ ok: true, value: { joined: true, name: 'Relay Person', country: 'GB', hidden: false, minutes: 600, days: 1 } });
    const last = await service.fetchLeaderboardMe(weeks.last.start);
    expect(last).toMatchObject({ ok: true, value: { minutes: 4200, days: 7 } });

    const top = await service.fetchLeaderboardTop(week, 50);
    expect(top.ok).toBe(true);
    if (!top.ok) return;
    expect(top.value.length).toBeLessThanOrEqual(10);
    const rank = me.ok ? me.value.rank : null;
    if (rank !== null && rank <= 10) expect(top.value.find((row) => row.isMe)).toMatchObject({ name: 'Relay Person', minutes: 600 });

    // A week outside the board's window is declined, not an error.
    expect(await service.submitLeaderboardWeeks([{ week: shiftWeeks(week, -3), minutes: 1, days: 1 }])).toEqual({ ok: false, reason: 'refused' });

    expect(await service.leaveLeaderboard()).toEqual({ ok: true, value: true });
    expect(await service.fetchLeaderboardMe(week)).toMatchObject({ ok: true, value: { joined: false } });
    expect(logs).toEqual([]);
  });

  it('a second rename the same day is "cooldown", an unknown country "invalid"', async () => {
    const { id, client } = await signedInUser('lb-rename');
    const { service } = serviceFor(id, client);
    expect(await service.joinLeaderboard('First Name', '')).toEqual({ ok: true, value: true });
    expect(await service.joinLeaderboard('Second Name', '')).toEqual({ ok: true, value: true });
    expect(await service.joinLeaderboard('Third Name', '')).toEqual({ ok: false, reason: 'cooldown' });
    expect(await service.joinLeaderboard('Second Name', 'XX')).toEqual({ ok: false, reason: 'invalid' });
  });
});

describe('the procedures called around the app', () => {
  it('refuse a name with a control or hidden character, and figures above the bounds, with 22023', async () => {
    const { client } = await signedInUser('lb-around');
    for (const name of ['Ad\u0007a', 'Ad\u200Ba', 'A', '!!', 'a'.repeat(25)]) {
      const { data, error } = await client.rpc('leaderboard_join', { p_name: name, p_country: null });
      expect([data, error?.code], JSON.stringify(name)).toEqual([null, '22023']);
    }
    expect((await client.rpc('leaderboard_join', { p_name: 'Around App', p_country: null })).data).toBe(true);
    for (const [minutes, days] of [[601, 1], [4201, 7], [10, 8], [-1, 1], [1, -1]]) {
      const { error } = await client.rpc('leaderboard_submit', { p_week: week, p_minutes: minutes, p_days: days });
      expect(error?.code, `${minutes} minutes in ${days} days`).toBe('22023');
    }
    // Not a Monday: declined.
    const tuesday = new Date(`${week}T12:00:00Z`);
    tuesday.setUTCDate(tuesday.getUTCDate() + 1);
    expect((await client.rpc('leaderboard_submit', { p_week: tuesday.toISOString().slice(0, 10), p_minutes: 1, p_days: 1 })).data).toBe(false);
  });

  it('a second rename the same day is refused', async () => {
    const { client } = await signedInUser('lb-around-rename');
    expect((await client.rpc('leaderboard_join', { p_name: 'Name One', p_country: null })).data).toBe(true);
    expect((await client.rpc('leaderboard_join', { p_name: 'Name Two', p_country: null })).data).toBe(true);
    const again = await client.rpc('leaderboard_join', { p_name: 'Name Three', p_country: null });
    expect(again.error?.code).toBe('22023');
    expect(again.error?.message).toMatch(/once a day/);
  });

  it('one reporter\'s eleventh report of a day does not count', async () => {
    const reporter = await joined('lb-reporter', 'Busy Reporter');
    const targets = await Promise.all(Array.from({ length: 11 }, (_, i) => joined('lb-target', `Target ${String.fromCharCode(65 + i)}x`)));
    const ids = targets.map((t) => `'${t.id}'`).join(',');
    const keys = (await sql(`select row_key from private.lb_members where user_id in (${ids}) order by display_name`)).split('\n');
    expect(keys).toHaveLength(11);
    const answers: boolean[] = [];
    for (const key of keys) {
      const { data, error } = await reporter.client.rpc('leaderboard_report', { p_row_key: key });
      expect(error).toBeNull();
      answers.push(data === true);
    }
    expect(answers).toEqual([...Array(10).fill(true), false]);
    // Through the app the refusal is a plain false, which the page words itself.
    expect(await reporter.service.reportLeaderboardName(keys[0])).toEqual({ ok: true, value: false });
  });
});

describe('the country list', () => {
  it('the codes the app ships are the ones the procedures accept', async () => {
    const accepted = await sql(`select array_to_string(private.lb_country_codes(), ',')`);
    expect(accepted.split(',')).toEqual([...LEADERBOARD_COUNTRY_CODES]);
  });
});
