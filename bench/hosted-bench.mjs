// Driven by bench/hosted.sh. Prints milliseconds per run (median of several) and the ratio of the
// gateway to psql for each workload, then the pull function against the table read it replaces.
import { readFileSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { figure } from './figures.mjs';

const url = process.env.ZENDARO_HOSTED_URL;
const key = process.env.ZENDARO_HOSTED_PUBLISHABLE_KEY;
const dir = process.env.ZENDARO_HOSTED_DIR;
const secret = readFileSync(process.env.ZENDARO_HOSTED_SECRET_KEY_FILE, 'utf8').trim();
const RUNS = 5;
const ROWS = 10_000;
const PAGE = 200;

const psqlEnv = { ...process.env, PGPASSFILE: join(dir, 'secrets/pgpass'), PGHOST: join(dir, 'pg/socket'), PGPORT: '5432' };
function psql(user, args, input) {
  const run = spawnSync('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-U', user, '-d', 'zendaro', ...args],
    { env: psqlEnv, input, encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  if (run.status !== 0) throw new Error(`psql failed: ${run.stderr}`);
  return run.stdout;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timed = async (fn) => { const t = process.hrtime.bigint(); await fn(); return Number(process.hrtime.bigint() - t) / 1e6; };

const created = await (await fetch(`${url}/__dev/users`, {
  method: 'POST', headers: { apikey: secret }, body: JSON.stringify({ email: 'bench@example.com' }),
})).json();
const uid = created.id;
const auth = { apikey: key, authorization: `Bearer ${created.access_token}` };
const claims = JSON.stringify(JSON.parse(Buffer.from(created.access_token.split('.')[1], 'base64url')));
// The upserts go to a second account, so the pulled history stays at its size.
const writer = await (await fetch(`${url}/__dev/users`, {
  method: 'POST', headers: { apikey: secret }, body: JSON.stringify({ email: 'bench-writer@example.com' }),
})).json();
const writerAuth = { apikey: key, authorization: `Bearer ${writer.access_token}` };
const writerClaims = JSON.stringify(JSON.parse(Buffer.from(writer.access_token.split('.')[1], 'base64url')));

psql('standin_admin', ['-c', `insert into public.time_entries (id, user_id, start_time, duration, note, tags, created_at, updated_at)
  select 'bench-' || lpad(n::text, 6, '0'), '${uid}', '2026-01-05T09:00:00Z', n, 'note ' || n, '["a"]',
         timestamptz '2026-01-01' + n * interval '1 second', timestamptz '2026-01-01' + (n / 3) * interval '1 second'
    from generate_series(1, ${ROWS}) n; analyze public.time_entries;`]);

// The client's paged pull, with its keyset cursor.
async function gatewayPull() {
  const cursors = [];
  let cursor = null;
  let total = 0;
  for (;;) {
    const params = new URLSearchParams({ select: '*', user_id: `eq.${uid}`, order: 'updated_at.asc,id.asc', limit: String(PAGE) });
    if (cursor) params.set('or', `(updated_at.gt.${cursor.at},and(updated_at.eq.${cursor.at},id.gt.${cursor.id}))`);
    const rows = await (await fetch(`${url}/rest/v1/time_entries?${params}`, { headers: auth })).json();
    total += rows.length;
    if (rows.length < PAGE) break;
    cursor = { at: rows[rows.length - 1].updated_at, id: rows[rows.length - 1].id };
    cursors.push(cursor);
  }
  if (total !== ROWS) throw new Error(`pulled ${total} rows`);
  return cursors;
}

// The same history through the pull function and its (server_xid, server_seq) cursor.
async function gatewayFunctionPull() {
  let after = { xid: '0', seq: 0 };
  let total = 0;
  for (;;) {
    const r = await fetch(`${url}/rest/v1/rpc/pull_time_entries`, {
      method: 'POST', headers: { ...auth, 'content-type': 'application/json' },
      body: JSON.stringify({ p_after_xid: after.xid, p_after_seq: after.seq, p_limit: PAGE }),
    });
    const rows = await r.json();
    total += rows.length;
    if (rows.length < PAGE) break;
    after = { xid: rows[rows.length - 1].server_xid, seq: rows[rows.length - 1].server_seq };
  }
  if (total !== ROWS) throw new Error(`pulled ${total} rows through the function`);
}

const wrap = (statement, asClaims = claims) => `BEGIN;
SELECT set_config('role', 'authenticated', true), set_config('request.jwt.claims', '${asClaims}', true), set_config('statement_timeout', '10s', true);
${statement};
COMMIT;
`;
const lit = (s) => `'${String(s).replaceAll("'", "''")}'`;

const cursors = await gatewayPull();
let pullSql = '';
for (const c of [null, ...cursors]) {
  const where = `_t."user_id" = ${lit(uid)}` + (c ? ` AND (_t."updated_at" > ${lit(c.at)} OR (_t."updated_at" = ${lit(c.at)} AND _t."id" > ${lit(c.id)}))` : '');
  pullSql += wrap(`SELECT coalesce(json_agg(_q), '[]')::text, count(*) FROM (SELECT _t.* FROM "public"."time_entries" AS _t WHERE ${where} ORDER BY _t."updated_at" ASC, _t."id" ASC LIMIT ${PAGE} OFFSET 0) _q`);
}
const pullFile = join(dir, 'bench-pull.sql');
writeFileSync(pullFile, pullSql);

const batch = Array.from({ length: 200 }, (_, n) => ({
  id: `upsert-${n}`, user_id: writer.id, created_at: '2026-01-05T09:00:00Z', updated_at: '2026-01-05T09:00:00Z', deleted: false,
  project_id: null, entry_type: 'work', date_local: '2026-01-05', start_time: '2026-01-05T09:00:00.000Z', end_time: null,
  start_at: 1767603600000, end_at: null, duration: 60, duration_ms: 60000, is_active: false, last_activity_at: null,
  productive_time: 50, idle_time: 10, break_time: 0, productive_ms: 50000, idle_ms: 10000, break_ms: 0,
  context_switches_count: 2, template_id: null, note: `note ${n}`, tags: ['a'], status: 'FINALIZED',
}));
const body = JSON.stringify(batch);
const columns = Object.keys(batch[0]);
const quotedCols = columns.map((c) => `"${c}"`).join(', ');
const updates = columns.filter((c) => c !== 'id').sort().map((c) => `"${c}" = EXCLUDED."${c}"`).join(', ');
const UPSERTS = 20;
const upsertSql = wrap(`INSERT INTO "public"."time_entries" AS _t (${quotedCols}) SELECT ${quotedCols} FROM json_populate_recordset(NULL::"public"."time_entries", ${lit(body)}::json) ON CONFLICT ("id") DO UPDATE SET ${updates}`, writerClaims).repeat(UPSERTS);
const upsertFile = join(dir, 'bench-upsert.sql');
writeFileSync(upsertFile, upsertSql);

async function gatewayUpserts() {
  const params = new URLSearchParams({ on_conflict: 'id', columns: columns.map((c) => `"${c}"`).join(',') });
  for (let i = 0; i < UPSERTS; i += 1) {
    const r = await fetch(`${url}/rest/v1/time_entries?${params}`, {
      method: 'POST', headers: { ...writerAuth, 'content-type': 'application/json', prefer: 'resolution=merge-duplicates' }, body,
    });
    await r.arrayBuffer();
    if (r.status !== 201) throw new Error(`upsert answered ${r.status}`);
  }
}

await gatewayUpserts();  // warm both paths once
psql('authenticator', ['-o', '/dev/null', '-f', upsertFile]);
const results = {};
for (const [name, gateway, direct] of [
  ['paged pull, 10000 rows in pages of 200', gatewayPull, () => psql('authenticator', ['-o', '/dev/null', '-f', pullFile])],
  [`upsert of 200 rows, ${UPSERTS} batches`, gatewayUpserts, () => psql('authenticator', ['-o', '/dev/null', '-f', upsertFile])],
]) {
  const g = [];
  const p = [];
  for (let i = 0; i < RUNS; i += 1) {
    g.push(await timed(gateway));
    p.push(await timed(direct));
  }
  results[name] = { gateway: median(g), psql: median(p) };
}
for (const [name, r] of Object.entries(results)) {
  console.log(`${name}: gateway ${r.gateway.toFixed(1)} ms, psql ${r.psql.toFixed(1)} ms, ratio ${(r.gateway / r.psql).toFixed(2)} (goal <= 1.5)`);
  figure(`hosted ${name}: gateway / psql`, r.gateway / r.psql, 1.5);
}

await gatewayFunctionPull();  // warm the function's plan once
const viaTable = [];
const viaFunction = [];
for (let i = 0; i < RUNS; i += 1) {
  viaTable.push(await timed(gatewayPull));
  viaFunction.push(await timed(gatewayFunctionPull));
}
const [t, f] = [median(viaTable), median(viaFunction)];
console.log(`pull function against table read, ${ROWS} rows in pages of ${PAGE}: function ${f.toFixed(1)} ms, table ${t.toFixed(1)} ms, ratio ${(f / t).toFixed(2)} (goal <= 1.2)`);
figure('hosted pull function / table read', f / t, 1.2);
