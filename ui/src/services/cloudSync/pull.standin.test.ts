// The pull engine with the real client library against the hosted stand-in's pull functions and
// an in-memory native side that records the applies and keeps the pair they name.
import { randomUUID } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { createCloudPull } from './pull';
import type { AppSupabaseClient } from '../supabaseClient';
import { FakePullNative } from '../../test/fakePull';
import { dbSession, signedInUser } from '../../test/standinSession';

function engineFor(client: AppSupabaseClient, native: FakePullNative) {
  const errors: unknown[][] = [];
  const engine = createCloudPull({
    native,
    client: async () => client,
    available: () => true,
    log: { info: () => {}, error: (...args) => void errors.push(args) },
  });
  return { engine, errors };
}

const entriesOf = (native: FakePullNative) => native.applies.filter((a) => a.entityType === 'time_entry');

describe('pull against the stand-in', () => {
  it('a 3,000-row write still open while the engine pulls is not skipped; the pull after its commit brings all of it', async () => {
    const { id, client } = await signedInUser('pull-big');
    const native = new FakePullNative();
    const { engine, errors } = engineFor(client, native);
    const before = { id: randomUUID(), user_id: id, start_time: '2026-01-05T08:00:00Z', updated_at: '2026-01-05T08:00:00Z' };
    expect((await client.from('time_entries').upsert([before], { onConflict: 'id' })).error).toBeNull();

    const big = dbSession();
    try {
      await big.query('begin');
      await big.query(
        `insert into public.time_entries (id, user_id, start_time, created_at, updated_at)
         select gen_random_uuid()::text, '${id}', '2026-01-05T09:00:00Z', now(), now() from generate_series(1, 3000)`,
      );
      // Written after the open one took its numbers, committed first.
      const after = { id: randomUUID(), user_id: id, start_time: '2026-01-05T10:00:00Z', updated_at: '2026-01-05T10:00:00Z' };
      expect((await client.from('time_entries').upsert([after], { onConflict: 'id' })).error).toBeNull();

      const first = await engine.pullRemoteChanges('interval');
      expect(errors).toEqual([]);
      expect(first).not.toBeNull();
      // The open write holds later rows back; nothing of it, nor after it, has come.
      const early = entriesOf(native).flatMap((a) => a.rows.map((r) => r.id));
      expect(early).not.toContain(after.id);
      expect(early.length).toBeLessThanOrEqual(1);

      await big.query('commit');
      let total = early.length;
      const deadline = Date.now() + 15_000;
      while (total < 3002 && Date.now() < deadline) {
        await engine.pullRemoteChanges('interval');
        total = entriesOf(native).reduce((sum, a) => sum + a.rows.length, 0);
      }
      expect(errors).toEqual([]);
      expect(total).toBe(3002);
      const ids = new Set(entriesOf(native).flatMap((a) => a.rows.map((r) => r.id)));
      expect(ids.size).toBe(3002);
      expect(ids.has(after.id)).toBe(true);
    } finally {
      await big.close();
    }
  });

  it('soft-deleted rows arrive with deleted true, and a second pull right after a full one fetches nothing', async () => {
    const { id, client } = await signedInUser('pull-deleted');
    const project = { id: randomUUID(), user_id: id, name: 'Atlas', updated_at: '2026-02-01T10:00:00Z' };
    expect((await client.from('projects').upsert([project], { onConflict: 'id' })).error).toBeNull();
    const native = new FakePullNative();
    const { engine, errors } = engineFor(client, native);
    await engine.pullRemoteChanges('startup');
    expect(native.applies.map((a) => a.entityType)).toEqual(['project']);

    const marked = await client
      .from('projects')
      .update({ deleted: true, updated_at: '2026-02-02T10:00:00Z' })
      .eq('id', project.id)
      .select('id');
    expect(marked.error).toBeNull();
    const summary = await engine.pullRemoteChanges('interval');
    expect(errors).toEqual([]);
    expect(native.applies).toHaveLength(2);
    expect(native.applies[1]).toMatchObject({ entityType: 'project', cursorId: project.id, cursorUpdatedAt: '2026-02-02T10:00:00+00:00' });
    expect(native.applies[1].rows).toHaveLength(1);
    expect(native.applies[1].rows[0]).toMatchObject({ id: project.id, deleted: true });
    expect(summary?.deletedCount).toBe(1);

    const again = await engine.pullRemoteChanges('interval');
    expect(again?.batches).toEqual([]);
    expect(native.applies).toHaveLength(2);
  });
});
