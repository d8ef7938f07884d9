// Last writer wins on updated_at: an older copy pushed late never replaces a newer row.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { newUser } from './helpers.mjs';
import { syncTables, localId } from './tables.mjs';

describe('last-writer-wins guard', () => {
  let user;
  before(async () => { user = await newUser('lww'); });

  const guarded = syncTables.filter((s) => s.table !== 'onboarding_responses');
  for (const spec of guarded) {
    test(`${spec.table}: older skipped, equal and newer applied`, async () => {
      const id = localId(7);
      const at = (stamp, note) => ({ ...spec.row(user.id, id, stamp, 1), ...(spec.table === 'time_entries' ? { note } : {}) });
      const push = async (row) => {
        const { error } = await user.client.from(spec.table).upsert([row], { onConflict: spec.onConflict });
        assert.equal(error, null, JSON.stringify(error));
      };
      const read = async () => (await user.client.from(spec.table).select('*').eq('user_id', user.id).eq('id', id)).data[0];

      await push(at('2026-05-01T10:00:00.000Z', 'newer'));
      const seqAfterNewer = (await read()).server_seq;
      await push(at('2026-05-01T09:00:00.000Z', 'older'));
      let row = await read();
      assert.equal(row.updated_at, '2026-05-01T10:00:00+00:00');
      assert.equal(row.server_seq, seqAfterNewer, 'a skipped row keeps its change number');

      await push(at('2026-05-01T10:00:00.000Z', 'same stamp'));
      row = await read();
      assert.ok(row.server_seq > seqAfterNewer);
      if (spec.table === 'time_entries') assert.equal(row.note, 'same stamp');

      // A late soft delete older than the row is skipped too.
      await user.client.from(spec.table).update({ deleted: true, updated_at: '2026-05-01T08:00:00.000Z' })
        .eq('user_id', user.id).eq(spec.key, spec.row(user.id, id, '', 1)[spec.key]);
      assert.equal((await read()).deleted, false);
    });
  }

  test('onboarding answers take the last write, whatever its stamp', async () => {
    const spec = syncTables.find((s) => s.table === 'onboarding_responses');
    const row = spec.row(user.id, localId(8), '2026-05-01T10:00:00.000Z', 5);
    await user.client.from(spec.table).upsert([row], { onConflict: spec.onConflict });
    await user.client.from(spec.table).upsert([{ ...row, response_value: { pick: 'later' }, updated_at: '2026-05-01T09:00:00.000Z' }], { onConflict: spec.onConflict });
    const { data } = await user.client.from(spec.table).select('response_value').eq('user_id', user.id).eq('question_key', 'q5');
    assert.deepEqual(data[0].response_value, { pick: 'later' });
  });
});
