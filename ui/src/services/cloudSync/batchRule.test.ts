import { describe, expect, it } from 'vitest';
import { RunStop, upsertWithBatchRule, type EventRow } from './batchRule';
import type { Row } from '../localDb/rows';

const list = (n: number): EventRow[] => Array.from({ length: n }, (_, i) => ({ eventId: `e${i}`, row: { id: `r${i}`, bad: i === 137 } }));

function run(rows: EventRow[], error = { code: '23514', message: 'violates check constraint (bad)' }) {
  const parked: Array<[string, string]> = [];
  const stored: Row[] = [];
  let requests = 0;
  const outcome = upsertWithBatchRule(rows, {
    table: 'time_entries',
    send: async (sent) => {
      requests += 1;
      if (sent.some((r) => r.bad)) return { error, returned: [] };
      stored.push(...sent);
      return { error: null, returned: sent };
    },
    park: (id, text) => parked.push([id, text]),
  });
  return { outcome, parked, stored, requests: () => requests };
}

describe('batch rule', () => {
  it('writes 199 of 200 rows and parks the bad one within 2·log2(n)+1 requests', async () => {
    const r = run(list(200));
    const outcome = await r.outcome;
    expect(r.stored).toHaveLength(199);
    expect(r.parked).toEqual([['e137', 'time_entries upsert failed: violates check constraint (bad)']]);
    expect(outcome.written).toHaveLength(199);
    expect(r.requests()).toBeLessThanOrEqual(2 * Math.log2(200) + 1);
  });

  it('sends nothing for an empty list and one request for a good one', async () => {
    const empty = run([]);
    await empty.outcome;
    expect(empty.requests()).toBe(0);
    const good = run(list(100));
    await good.outcome;
    expect(good.requests()).toBe(1);
  });

  it('stops the run on an error that is not about the rows', async () => {
    const r = run(list(10).map((item) => ({ ...item, row: { ...item.row, bad: true } })), { code: 'PGRST301', message: 'JWT expired' });
    await expect(r.outcome).rejects.toThrow(new RunStop('time_entries upsert failed: JWT expired'));
    expect(r.parked).toEqual([]);
  });
});
