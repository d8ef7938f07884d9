// Three replicas of one account end with the cloud's rows: desktops A and B (two test hosts, each
// with its own data folder, main on the tracking screen running the real engine and loop under the
// page clock) and C (a Node client of the account writing hosted rows as a device without a store).
// A seeded run of edits, deletes, offline stretches, clock skews and loop ticks, then ticks until
// both outboxes are empty, then the check: both stores hold exactly the cloud's live rows, and every
// acknowledged write is its row's final state unless a later stamp superseded it.
// ZENDARO_CONVERGENCE_SEED repeats a run; ZENDARO_CONVERGENCE_STEPS sets its length (at most 60).
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, diagnosticsQueue, installClock, invokeIn, onboardedElsewhere, openDashboard, routedTo, runClock, shot, signedInMain, sql, waitUntil, withApp } from '../harness.js';

const LOOP_MS = 45_000;
const MINUTE_MS = 60_000;
const MAX_STEPS = 60;
const STEPS = Math.min(MAX_STEPS, Number(process.env.ZENDARO_CONVERGENCE_STEPS ?? 40));
// The steps and the end together; past it the run fails with its schedule instead of hanging.
const RUN_LIMIT_MS = 6 * MINUTE_MS;
const END_ROUNDS = 20;
const REST = '**/rest/v1/**';
const APPS = ['Code', 'Figma', 'Slack', 'Mail'];
const CATEGORIES = ['Productive', 'Neutral', 'Distracting'];

// Small seeded generator (as tracking_kill's), so a failing run can be repeated.
function seeded(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// ---------------------------------------------------------------------------------------------
// The wire form of the nine work tables, as the push maps a local row and the apply reads a hosted
// one: [hosted column, local column, kind, default].

const text = (v) => (v === null || v === undefined || (typeof v === 'string' && v.trim() === '') ? null : String(v));

// Microseconds since the epoch, as the cloud keeps stamps; null when the text is no time.
function instant(value) {
  if (typeof value !== 'string') return null;
  const m = /^(\d{4}-\d\d-\d\d)[T ](\d\d:\d\d:\d\d)(?:\.(\d+))?(Z|[+-]\d\d:?\d\d)?$/.exec(value.trim());
  if (!m) return null;
  const whole = Date.parse(`${m[1]}T${m[2]}${m[4] ?? 'Z'}`);
  if (Number.isNaN(whole)) return null;
  const ns = BigInt(whole) * 1_000_000n + BigInt((m[3] ?? '').padEnd(9, '0').slice(0, 9));
  return (ns + 500n) / 1000n;
}

function jsonArray(v) {
  let value = v;
  if (typeof value === 'string') {
    try { value = JSON.parse(value); } catch { value = null; }
  }
  return Array.isArray(value) ? value : [];
}

const kinds = {
  text: (v, d = null) => text(v) ?? d,
  num: (v, d = null) => (v === null || v === undefined || v === '' || !Number.isFinite(Number(v)) ? d : Number(v)),
  flag: (v) => v === true || v === 1 || (typeof v === 'string' && /^(1|true)$/i.test(v)) || (typeof v === 'number' && v !== 0),
  positive: (v) => (Number.isFinite(Number(v)) && v !== null && Number(v) > 0 ? Number(v) : null),
  clientStatus: (v) => (v === 'archived' ? 'archived' : 'active'),
  tags: (v) => JSON.stringify(jsonArray(v)),
  instant: (v) => instant(v)?.toString() ?? null,
  // A reference compares as none when the cloud holds no live row it could name.
  ref: (v, table, live) => (text(v) !== null && live.get(table)?.has(text(v)) ? text(v) : null),
};

const STAMPS = [['created_at', 'created_at', 'instant'], ['updated_at', 'updated_at', 'instant']];
const TABLES = [
  { table: 'clients', type: 'client', key: 'id', columns: [
    ['name', 'name', 'text'], ['contact_name', 'contact_name', 'text'], ['email', 'email', 'text'], ['notes', 'notes', 'text'],
    ['default_rate', 'default_rate', 'positive'], ['status', 'status', 'clientStatus'], ['archived_at', 'archived_at', 'text'], ...STAMPS] },
  { table: 'projects', type: 'project', key: 'id', columns: [
    ['name', 'name', 'text'], ['color', 'color', 'text', '#C77D4C'], ['description', 'description', 'text'], ['icon', 'icon', 'text'],
    ['billing_method', 'billing_method', 'text', 'none'], ['rate', 'rate', 'num'], ['status', 'status', 'text', 'active'],
    ['archived_at', 'archived_at', 'text'], ['client_id', 'client_id', 'ref', 'clients'], ...STAMPS] },
  { table: 'focus_templates', type: 'focus_template', key: 'id', columns: [
    ['name', 'name', 'text'], ['template_type', 'template_type', 'text'], ['work_minutes', 'work_minutes', 'num'],
    ['break_minutes', 'break_minutes', 'num'], ['description', 'description', 'text'], ['short_label', 'short_label', 'text'],
    ['color', 'color', 'text'], ['is_default', 'is_default', 'flag'], ...STAMPS] },
  { table: 'autostart_rules', type: 'autostart_rule', key: 'id', columns: [
    ['app_name', 'app_name', 'text'], ['exe_path', 'exe_path', 'text'], ['trigger_enabled', 'trigger_enabled', 'flag'], ...STAMPS] },
  { table: 'time_entries', type: 'time_entry', key: 'id', columns: [
    ['project_id', 'project_id', 'ref', 'projects'], ['entry_type', 'entry_type', 'text', 'work'], ['date_local', 'date_local', 'text'],
    ['start_time', 'start_time', 'text'], ['end_time', 'end_time', 'text'], ['start_at', 'start_at', 'num'], ['end_at', 'end_at', 'num'],
    ['duration', 'duration', 'num'], ['duration_ms', 'duration_ms', 'num', 0], ['is_active', 'is_active', 'flag'],
    ['last_activity_at', 'last_activity_at', 'text'], ['productive_time', 'productive_time', 'num', 0], ['idle_time', 'idle_time', 'num', 0],
    ['break_time', 'break_time', 'num', 0], ['productive_ms', 'productive_ms', 'num', 0], ['idle_ms', 'idle_ms', 'num', 0],
    ['break_ms', 'break_ms', 'num', 0], ['context_switches_count', 'context_switches_count', 'num', 0], ['template_id', 'template_id', 'text'],
    ['note', 'note', 'text'], ['tags', 'tags', 'tags'], ['status', 'status', 'text'], ...STAMPS] },
  { table: 'activity_entries', type: 'activity_entry', key: 'time_entry_id', columns: [
    ['left_clicks', 'left_clicks', 'num', 0], ['right_clicks', 'right_clicks', 'num', 0], ['middle_clicks', 'middle_clicks', 'num', 0],
    ['total_clicks', 'total_clicks', 'num', 0], ['keystrokes', 'keystrokes', 'num', 0], ['scroll_count', 'scroll_count', 'num', 0],
    ['mouse_distance', 'mouse_distance', 'num', 0], ['avg_intensity', 'avg_intensity', 'num'], ['peak_intensity', 'peak_intensity', 'num'],
    ['created_at_ms', 'created_at', 'num']] },
  { table: 'app_icons', type: 'app_icon', key: 'app_name', columns: [['icon_key', 'icon_key', 'text'], ...STAMPS] },
  { table: 'app_entries', type: 'app_entry', key: 'id', columns: [
    ['time_entry_id', 'time_entry_id', 'text'], ['project_id', 'project_id', 'ref', 'projects'], ['app_name', 'app_name', 'text'],
    ['window_title', 'window_title', 'text'], ['icon_key', 'icon_key', 'text'], ['start_time', 'start_time', 'text'], ['end_time', 'end_time', 'text'],
    ['duration', 'duration', 'num', 0], ['productive_time', 'productive_time', 'num', 0], ['idle_time', 'idle_time', 'num', 0],
    ['break_time', 'break_time', 'num', 0], ['avg_intensity', 'avg_intensity', 'num'], ['peak_intensity', 'peak_intensity', 'num'], ...STAMPS] },
  { table: 'app_category_map', type: 'app_category', key: 'app_name', columns: [['category', 'category', 'text'], ...STAMPS] },
];
const TABLE = Object.fromEntries(TABLES.map((spec) => [spec.table, spec]));

// One row in the wire form; `from` is "local" (a store's row) or "hosted". A column the local
// table does not have is left out, as are the hosted stamps the push fills from its own clock.
function wire(spec, row, from, live) {
  const out = {};
  for (const [hosted, local, kind, extra] of spec.columns) {
    const value = from === 'local' ? row[local] : row[hosted];
    if (from === 'local' && !(local in row)) continue;
    out[hosted] = kind === 'ref' ? kinds.ref(value, extra, live) : kinds[kind](value, extra);
  }
  return out;
}

const keyOf = (spec, row) => text(row[spec.key]);

// ---------------------------------------------------------------------------------------------
// Replicas.

// A desktop replica: main signed in to the account, routed to tracking, its loop started.
async function desktop(label, app, user) {
  const main = app.pages.get('main');
  const replica = { label, app, main, control: app.control, online: true, pulls: [], pushes: [], ticks: 0 };
  await installClock(app);
  main.on('console', (message) => {
    const line = message.text();
    if (line.startsWith('[SYNC_PULL] Pulled remote changes')) {
      const entry = { ok: true, line, summary: null };
      replica.pulls.push(entry);
      const arg = message.args()[1];
      entry.read = arg ? arg.jsonValue().then((summary) => { entry.summary = summary; }, () => {}) : Promise.resolve();
    } else if (line.startsWith('[SYNC_PULL] Pull failed')) {
      replica.pulls.push({ ok: false, line, read: Promise.resolve() });
    } else if (line.startsWith('[SYNC_PUSH]')) {
      replica.pushes.push(line);
    }
  });
  await signedInMain(app.control, main, { user });
  // Routed again now that the restore brought the onboarded profile: the popup, and the loop 3 s after it.
  await answerIn(main, 'mark_onboarding_complete');
  await main.reload();
  await routedTo(main, 'tracking');
  await waitUntil(() => replica.pulls.some((p) => p.line.includes('(startup)')), `${label}'s loop`);
  replica.dataDb = join(app.host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db');
  return replica;
}


// Two desktops and the Node client of one fresh account. Each desktop's own run keeps its
// screenshots under its own name.
async function withReplicas(t, body) {
  const { newUser } = await import('../../../hosted/tests/helpers.mjs');
  const user = await newUser('converge');
  await onboardedElsewhere(user);
  await withApp({ name: `${t.name} A` }, async (appA) => {
    const A = await desktop('A', appA, user);
    await withApp({ name: `${t.name} B` }, async (appB) => {
      const B = await desktop('B', appB, user);
      await body({ A, B, user, C: user.client });
    });
  });
}

async function setOnline(replica, online) {
  if (replica.online === online) return;
  if (online) await replica.main.unroute(REST);
  else await replica.main.route(REST, (route) => route.abort('connectionrefused'));
  replica.online = online;
}

// One loop tick: 45 s of the replica's time, on its page clock and its host's clock, then the
// step's pull (or its failure) has been logged. Answers that pull.
async function tick(replica) {
  const before = replica.pulls.length;
  await replica.control.op('clock.advance', { ms: LOOP_MS });
  await runClock(replica.main, LOOP_MS);
  await waitUntil(() => replica.pulls.length > before, `${replica.label}'s loop step`);
  const pull = replica.pulls[replica.pulls.length - 1];
  await pull.read;
  replica.ticks += 1;
  return pull;
}

async function snapshot(replica) {
  const value = await answerIn(replica.main, 'get_sync_snapshot_local');
  return new Map(value.tables.map((table) => [table.entity_type, table.rows]));
}

async function outbox(replica) {
  return answerIn(replica.main, 'get_sync_outbox_status');
}

const emptyOutbox = (s) => s.pending_count === 0 && s.deferred_count === 0 && s.failed_count === 0 && s.dead_count === 0;

async function hostedRows(client, table) {
  const { data, error } = await client.from(table).select('*');
  assert.equal(error, null, `${table}: ${JSON.stringify(error)}`);
  return data;
}

// Everyone online and no session running, then ticks on both until both outboxes are empty and one
// more pull on each applies nothing.
async function settle(A, B, ledger, { rounds = END_ROUNDS } = {}) {
  for (const replica of [A, B]) {
    await setOnline(replica, true);
    if (replica.session) await stopSession(replica, replica.session, ledger);
  }
  let quiet = false;
  let statuses = [];
  for (let round = 0; round < rounds; round += 1) {
    const pulls = [await tick(A), await tick(B)];
    statuses = [await outbox(A), await outbox(B)];
    const applied = pulls.some((p) => !p.ok || (p.summary?.appliedCount ?? 0) + (p.summary?.deletedCount ?? 0) > 0);
    if (statuses.every(emptyOutbox)) {
      if (quiet && !applied) return round + 1;
      quiet = true;
    } else {
      quiet = false;
    }
  }
  throw new Error(`the replicas did not settle in ${rounds} rounds: A ${JSON.stringify(statuses[0])}, B ${JSON.stringify(statuses[1])}`);
}

// ---------------------------------------------------------------------------------------------
// Writes and the check.

// Every acknowledged write, as the cloud should come to hold it: {table, key, stamp, deleted, row, by}.
function newLedger() {
  const writes = [];
  return {
    writes,
    add(write) { writes.push(write); },
  };
}

// A local write is acknowledged by its command; its row is read back from the store right after.
async function recordLocal(ledger, replica, table, key, by) {
  const spec = TABLE[table];
  const rows = (await snapshot(replica)).get(spec.type) ?? [];
  const row = rows.find((r) => keyOf(spec, r) === key);
  if (row) {
    ledger.add({ table, key, stamp: instant(row.updated_at), deleted: false, row, from: 'local', by });
    return row;
  }
  const deletedAt = sql(replica.dataDb, `SELECT deleted_at FROM sync_tombstones WHERE entity_type = '${spec.type}' AND entity_id = '${key}' ORDER BY deleted_at DESC LIMIT 1;`);
  if (deletedAt) ledger.add({ table, key, stamp: instant(deletedAt), deleted: true, by });
  return null;
}

// The cloud, each store against it, and every write against the cloud's final rows. Answers the
// problems found, one line each.
async function findProblems(client, replicas, ledger) {
  const problems = [];
  const hosted = new Map();
  const live = new Map();
  for (const spec of TABLES) {
    const rows = await hostedRows(client, spec.table);
    hosted.set(spec.table, new Map(rows.map((row) => [keyOf(spec, row), row])));
    live.set(spec.table, new Set(rows.filter((row) => !row.deleted).map((row) => keyOf(spec, row))));
  }
  for (const replica of replicas) {
    const stores = await snapshot(replica);
    for (const spec of TABLES) {
      const cloud = hosted.get(spec.table);
      const local = new Map((stores.get(spec.type) ?? []).map((row) => [keyOf(spec, row), row]));
      for (const [key, row] of local) {
        const up = cloud.get(key);
        if (!up) {
          problems.push(`${spec.table} ${key}: ${replica.label} has a row the cloud never got`);
          continue;
        }
        if (up.deleted) {
          problems.push(`${spec.table} ${key}: ${replica.label} keeps a row the cloud deleted at ${up.updated_at}`);
          continue;
        }
        const mine = wire(spec, row, 'local', live);
        const theirs = wire(spec, up, 'hosted', live);
        for (const column of Object.keys(mine)) {
          if (spec.table === 'activity_entries' && column === 'created_at_ms') continue;
          if (JSON.stringify(mine[column]) !== JSON.stringify(theirs[column])) {
            problems.push(`${spec.table} ${key}: ${replica.label} has ${column} ${JSON.stringify(row[TABLE[spec.table].columns.find((c) => c[0] === column)[1]])} where the cloud has ${JSON.stringify(up[column])}`);
          }
        }
      }
      for (const key of live.get(spec.table)) {
        if (!local.has(key)) problems.push(`${spec.table} ${key}: ${replica.label} lacks the cloud's row ${JSON.stringify(pick(cloud.get(key), spec))}`);
      }
    }
  }
  for (const write of ledger.writes) {
    const spec = TABLE[write.table];
    const up = hosted.get(write.table).get(write.key);
    const label = `${write.table} ${write.key}: ${write.by}'s ${write.deleted ? 'delete' : 'write'} at ${write.stamp}`;
    if (!up) {
      const droppedBy = ledger.writes.some((w) => w.table === write.table && w.key === write.key && w.deleted && w.stamp >= write.stamp);
      if (!write.deleted && !droppedBy) problems.push(`${label} never reached the cloud`);
      continue;
    }
    const stamp = instant(up.updated_at);
    if (stamp > write.stamp) continue;
    if (stamp < write.stamp) {
      problems.push(`${label} was lost: the cloud's row is stamped ${up.updated_at}${up.deleted ? ' (deleted)' : ''}`);
      continue;
    }
    if (write.deleted || up.deleted) {
      if (write.deleted && !up.deleted) problems.push(`${label} was lost: the cloud's row is live at the same stamp`);
      continue;
    }
    const theirs = wire(spec, up, 'hosted', live);
    const ties = ledger.writes.filter((w) => w.table === write.table && w.key === write.key && !w.deleted && w.stamp === write.stamp);
    const matches = (w) => {
      const mine = w.from === 'local' ? wire(spec, w.row, 'local', live) : wire(spec, w.row, 'hosted', live);
      const columns = w.from === 'local' ? Object.keys(mine) : Object.keys(w.row).filter((c) => c in theirs);
      return columns.every((c) => JSON.stringify(mine[c]) === JSON.stringify(theirs[c]));
    };
    if (!ties.some(matches)) problems.push(`${label} was lost at its own stamp: the cloud has ${JSON.stringify(pick(up, spec))}`);
  }
  return problems;
}

function pick(row, spec) {
  const out = { [spec.key]: row[spec.key] };
  for (const [hosted] of spec.columns) if (row[hosted] !== null && row[hosted] !== undefined) out[hosted] = row[hosted];
  return out;
}

async function assertConverged(C, replicas, ledger, context = '') {
  const problems = await findProblems(C, replicas, ledger);
  assert.deepEqual(problems, [], `${context}${problems.length} problem(s):\n${problems.join('\n')}`);
}

// ---------------------------------------------------------------------------------------------
// The steps.

const ALLOWED_REFUSAL = /not found|running|tracked|already|active session|No active|is finished|finalized/i;

async function command(replica, cmd, args, options) {
  // A second of the replica's time passes before each edit, so its stamps follow one another.
  await replica.control.op('clock.advance', { ms: 1000 });
  const reply = await invokeIn(replica.main, cmd, args, options);
  if (!reply.ok && !ALLOWED_REFUSAL.test(reply.error)) throw new Error(`${replica.label} ${cmd} refused: ${reply.error}`);
  return reply;
}

const pickOne = (random, list) => (list.length ? list[Math.floor(random() * list.length)] : null);

async function startSession(replica, ledger, projectId) {
  const reply = await command(replica, 'create_time_entry_local', { projectId, entryType: 'work', templateId: null }, { activeUser: true });
  if (!reply.ok) return `refused (${reply.error})`;
  replica.session = { id: reply.value.id, start: Date.parse(reply.value.start_time), projectId, parts: [0, 0, 0], apps: 0 };
  await recordLocal(ledger, replica, 'time_entries', reply.value.id, replica.label);
  return `session ${reply.value.id.slice(0, 8)}`;
}

async function checkpoint(replica, ledger, random) {
  const session = replica.session;
  const add = [30 + Math.floor(random() * 300), Math.floor(random() * 60), 0];
  const next = session.parts.map((part, i) => part + add[i]);
  const appName = pickOne(random, APPS);
  const startMs = session.start + (session.parts[0] + session.parts[1]) * 1000;
  const reply = await command(replica, 'checkpoint_tracking_local', {
    id: session.id, productiveTime: next[0], idleTime: next[1], breakTime: next[2], isActive: true,
    leftClicks: session.apps + 1, totalClicks: session.apps + 1, intensity: 20,
  });
  if (!reply.ok) return `refused (${reply.error})`;
  session.parts = next;
  const segment = await command(replica, 'insert_app_entry_local', {
    timeEntryId: session.id, projectId: session.projectId, appName, windowTitle: `${appName} window`,
    startTime: new Date(startMs).toISOString(), endTime: new Date(startMs + (add[0] + add[1]) * 1000).toISOString(),
    duration: add[0] + add[1], productiveTime: add[0], idleTime: add[1], breakTime: 0,
  }, { activeUser: true });
  if (!segment.ok) return `segment refused (${segment.error})`;
  session.apps += 1;
  await recordLocal(ledger, replica, 'time_entries', session.id, replica.label);
  return `${next.join('+')} s, ${appName}`;
}

async function stopSession(replica, session, ledger) {
  const total = session.parts[0] + session.parts[1] + session.parts[2];
  const reply = await command(replica, 'checkpoint_tracking_local', {
    id: session.id, productiveTime: session.parts[0], idleTime: session.parts[1], breakTime: session.parts[2], isActive: false,
    endTime: new Date(session.start + total * 1000).toISOString(),
  });
  replica.session = null;
  if (!reply.ok) return `refused (${reply.error})`;
  if (ledger) {
    await recordLocal(ledger, replica, 'time_entries', session.id, replica.label);
    await recordLocal(ledger, replica, 'activity_entries', session.id, replica.label);
  }
  return `stopped ${session.id.slice(0, 8)}`;
}

// A local edit through the real commands: answers what it did.
async function localEdit(replica, ledger, random, names) {
  const rows = await snapshot(replica);
  const projects = (rows.get('project') ?? []);
  const clients = (rows.get('client') ?? []);
  const entries = (rows.get('time_entry') ?? []).filter((row) => !row.is_active && row.end_time);
  const choice = random();
  const label = replica.label;
  if (replica.session && choice < 0.2) {
    const session = replica.session;
    if (random() < 0.6) return `checkpoint ${await checkpoint(replica, ledger, random)}`;
    const done = await stopSession(replica, session, ledger);
    return done;
  }
  if (choice < 0.16 || projects.length === 0) {
    const name = names.next('Project');
    const reply = await command(replica, 'create_project_local', { name, color: '#3366ff' }, { activeUser: true });
    await recordLocal(ledger, replica, 'projects', reply.value.id, label);
    return `create project ${name} ${reply.value.id.slice(0, 8)}`;
  }
  if (choice < 0.3) {
    const project = pickOne(random, projects);
    const name = names.next('Renamed');
    const reply = await command(replica, 'update_project_local', { id: project.id, name }, { activeUser: true });
    if (!reply.ok) return `rename project refused (${reply.error})`;
    await recordLocal(ledger, replica, 'projects', project.id, label);
    return `rename project ${project.id.slice(0, 8)} to ${name}`;
  }
  if (choice < 0.36) {
    const project = pickOne(random, projects);
    const reply = await command(replica, 'archive_project_local', { id: project.id });
    if (!reply.ok) return `archive project refused (${reply.error})`;
    await recordLocal(ledger, replica, 'projects', project.id, label);
    return `archive project ${project.id.slice(0, 8)}`;
  }
  if (choice < 0.43) {
    const project = pickOne(random, projects);
    const reply = await command(replica, 'delete_project_local', { id: project.id });
    if (!reply.ok) return `delete project refused (${reply.error})`;
    await recordLocal(ledger, replica, 'projects', project.id, label);
    return `delete project ${project.id.slice(0, 8)}`;
  }
  if (choice < 0.5 || (clients.length === 0 && choice < 0.6)) {
    const name = names.next('Client');
    const reply = await command(replica, 'create_client_local', { name }, { activeUser: true });
    await recordLocal(ledger, replica, 'clients', reply.value.id, label);
    return `create client ${name} ${reply.value.id.slice(0, 8)}`;
  }
  if (choice < 0.6) {
    const client = pickOne(random, clients);
    const op = random();
    if (op < 0.5) {
      const name = names.next('Client');
      const reply = await command(replica, 'update_client_local', { id: client.id, name }, { activeUser: true });
      if (!reply.ok) return `rename client refused (${reply.error})`;
      await recordLocal(ledger, replica, 'clients', client.id, label);
      return `rename client ${client.id.slice(0, 8)} to ${name}`;
    }
    const cmd = op < 0.75 ? 'archive_client_local' : 'delete_client_local';
    const reply = await command(replica, cmd, { id: client.id }, { activeUser: true });
    if (!reply.ok) return `${cmd} refused (${reply.error})`;
    await recordLocal(ledger, replica, 'clients', client.id, label);
    return `${cmd} ${client.id.slice(0, 8)}`;
  }
  if (choice < 0.75 && !replica.session) {
    const project = random() < 0.7 ? pickOne(random, projects.filter((p) => p.status !== 'archived')) : null;
    return `start ${await startSession(replica, ledger, project?.id ?? null)}`;
  }
  if (choice < 0.87 && entries.length > 0) {
    const entry = pickOne(random, entries);
    const at = new Date(Date.parse(entry.end_time) - Math.floor(random() * 60_000)).toISOString();
    const reply = await command(replica, 'update_time_entry_local', { id: entry.id, lastActivityAt: at });
    if (!reply.ok) return `patch session refused (${reply.error})`;
    await recordLocal(ledger, replica, 'time_entries', entry.id, label);
    return `patch session ${entry.id.slice(0, 8)} last activity ${at}`;
  }
  const appName = pickOne(random, APPS);
  const category = pickOne(random, CATEGORIES);
  await command(replica, 'upsert_app_category_local', { appName, category }, { activeUser: true });
  await recordLocal(ledger, replica, 'app_category_map', appName, label);
  return `category ${appName} ${category}`;
}

// C's stamps: its own clock, within ten minutes either side of the real time.
const cStamp = (random) => new Date(Date.now() + Math.round((random() * 2 - 1) * 10 * MINUTE_MS)).toISOString();

async function cWrite(C, user, ledger, random, names) {
  const stamp = cStamp(random);
  const choice = random();
  const done = (table, key, row, deleted = false) => {
    ledger.add({ table, key, stamp: instant(stamp), deleted, row, from: 'hosted', by: 'C' });
  };
  const check = (what, { error }) => assert.equal(error, null, `C ${what}: ${JSON.stringify(error)}`);
  // An update is a write of the rows it changed: none when the row is not in the cloud, or when
  // the guard kept a newer one.
  const changed = async (what, request) => {
    const answer = await request.select('*');
    check(what, answer);
    return answer.data ?? [];
  };
  if (choice < 0.45) {
    const table = random() < 0.65 ? 'projects' : 'clients';
    const rows = await hostedRows(C, table);
    const target = pickOne(random, rows);
    const op = random();
    if (!target || op < 0.35) {
      const name = names.next(table === 'projects' ? 'CProject' : 'CClient');
      const row = table === 'projects'
        ? { id: randomUUID(), user_id: user.id, name, color: '#228844', billing_method: 'none', status: 'active', created_at: stamp, updated_at: stamp, deleted: false }
        : { id: randomUUID(), user_id: user.id, name, status: 'active', created_at: stamp, updated_at: stamp, deleted: false };
      check(`create ${table}`, await C.from(table).upsert([row], { onConflict: 'id' }));
      done(table, row.id, { name });
      return `C create ${table} ${name} ${row.id.slice(0, 8)} at ${stamp}`;
    }
    if (op < 0.75) {
      const name = names.next(table === 'projects' ? 'CRenamed' : 'CClient');
      if ((await changed(`rename ${table}`, C.from(table).update({ name, updated_at: stamp, deleted: false }).eq('id', target.id))).length) done(table, target.id, { name });
      return `C rename ${table} ${target.id.slice(0, 8)} to ${name} at ${stamp}`;
    }
    if ((await changed(`delete ${table}`, C.from(table).update({ deleted: true, updated_at: stamp }).eq('id', target.id))).length) done(table, target.id, null, true);
    return `C delete ${table} ${target.id.slice(0, 8)} at ${stamp}`;
  }
  if (choice < 0.8) {
    const entries = (await hostedRows(C, 'time_entries')).filter((row) => !row.deleted && !row.is_active);
    const op = random();
    if (entries.length === 0 || op < 0.45) {
      const projects = (await hostedRows(C, 'projects')).filter((row) => !row.deleted);
      const project = random() < 0.7 ? pickOne(random, projects) : null;
      const start = Date.now() - Math.floor(random() * 8 * 3_600_000);
      const seconds = 600 + Math.floor(random() * 3000);
      const id = randomUUID();
      const end = new Date(start + seconds * 1000).toISOString();
      const entry = {
        id, user_id: user.id, project_id: project?.id ?? null, entry_type: 'work', date_local: new Date(start).toISOString().slice(0, 10),
        start_time: new Date(start).toISOString(), end_time: end, start_at: start, end_at: start + seconds * 1000, duration: seconds,
        duration_ms: seconds * 1000, is_active: false, productive_time: seconds, idle_time: 0, break_time: 0, productive_ms: seconds * 1000,
        note: names.next('note'), tags: [], status: 'FINALIZED', created_at: stamp, updated_at: stamp, deleted: false,
      };
      const appName = pickOne(random, APPS);
      const segment = {
        id: randomUUID(), user_id: user.id, time_entry_id: id, project_id: entry.project_id, app_name: appName, start_time: entry.start_time,
        end_time: end, duration: seconds, productive_time: seconds, idle_time: 0, break_time: 0, created_at: stamp, updated_at: stamp, deleted: false,
      };
      check('create time entry', await C.from('time_entries').upsert([entry], { onConflict: 'id' }));
      check('create app entry', await C.from('app_entries').upsert([segment], { onConflict: 'id' }));
      const { deleted: _e, user_id: _u, ...entryFields } = entry;
      done('time_entries', id, entryFields);
      const { deleted: _s, user_id: _v, ...segmentFields } = segment;
      done('app_entries', segment.id, segmentFields);
      return `C create session ${id.slice(0, 8)} (${appName}) at ${stamp}`;
    }
    const target = pickOne(random, entries);
    if (op < 0.8) {
      const note = names.next('note');
      if ((await changed('patch note', C.from('time_entries').update({ note, updated_at: stamp, deleted: false }).eq('id', target.id))).length) done('time_entries', target.id, { note });
      return `C note ${target.id.slice(0, 8)} ${note} at ${stamp}`;
    }
    // A device deleting a session deletes its segments with it.
    if ((await changed('delete time entry', C.from('time_entries').update({ deleted: true, updated_at: stamp }).eq('id', target.id))).length) done('time_entries', target.id, null, true);
    const segments = await changed('delete app entries', C.from('app_entries').update({ deleted: true, updated_at: stamp }).eq('time_entry_id', target.id));
    for (const segment of segments) done('app_entries', segment.id, null, true);
    if ((await changed('delete activity', C.from('activity_entries').update({ deleted: true, updated_at: stamp }).eq('time_entry_id', target.id))).length) done('activity_entries', target.id, null, true);
    return `C delete session ${target.id.slice(0, 8)} with ${segments.length} segment(s) at ${stamp}`;
  }
  const appName = pickOne(random, APPS);
  if (random() < 0.75) {
    const category = pickOne(random, CATEGORIES);
    const row = { id: randomUUID(), user_id: user.id, app_name: appName, category, created_at: stamp, updated_at: stamp, deleted: false };
    check('set category', await C.from('app_category_map').upsert([row], { onConflict: 'user_id,app_name' }));
    done('app_category_map', appName, { app_name: appName, category });
    return `C category ${appName} ${category} at ${stamp}`;
  }
  if ((await changed('delete category', C.from('app_category_map').update({ deleted: true, updated_at: stamp }).eq('app_name', appName))).length) done('app_category_map', appName, null, true);
  return `C delete category ${appName} at ${stamp}`;
}

function nameSource() {
  let n = 0;
  return { next: (prefix) => `${prefix} ${++n}` };
}

async function withinLimit(work, end) {
  // Past the limit the run's own promise is left to fail against the closed hosts.
  work.catch(() => {});
  let timer;
  const limit = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`the run passed its ${RUN_LIMIT_MS / 1000} s limit`)), Math.max(0, end - Date.now()));
  });
  try {
    return await Promise.race([work, limit]);
  } finally {
    clearTimeout(timer);
  }
}

test('three replicas of one account converge after a seeded schedule of edits, deletes, offline stretches, skews and ticks', async (t) => {
  const seed = Number(process.env.ZENDARO_CONVERGENCE_SEED ?? Math.floor(Math.random() * 2 ** 31));
  const random = seeded(seed);
  const steps = [];
  const began = Date.now();
  console.log(`convergence seed: ${seed}, ${STEPS} steps`);
  try {
    await withReplicas(t, async ({ A, B, user, C }) => {
      const ledger = newLedger();
      const names = nameSource();
      const end = Date.now() + RUN_LIMIT_MS;
      const run = async () => {
        for (let n = 1; n <= STEPS; n += 1) {
          const choice = random();
          const replica = random() < 0.5 ? A : B;
          let what;
          if (choice < 0.4) what = `${replica.label} ${await localEdit(replica, ledger, random, names)}`;
          else if (choice < 0.6) what = await cWrite(C, user, ledger, random, names);
          else if (choice < 0.68) {
            await setOnline(replica, !replica.online);
            what = `${replica.label} goes ${replica.online ? 'online' : 'offline'}`;
          } else if (choice < 0.75) {
            const minutes = 1 + Math.floor(random() * 10);
            await replica.control.op('clock.advance', { ms: minutes * MINUTE_MS });
            what = `${replica.label} clock +${minutes} min`;
          } else {
            const pull = await tick(replica);
            what = `${replica.label} tick (${pull.ok ? `applied ${pull.summary?.appliedCount ?? '?'}` : 'pull failed'})`;
          }
          steps.push(`${n}. ${what}`);
        }
        const rounds = await settle(A, B, ledger);
        steps.push(`end: settled in ${rounds} round(s)`);
        await assertConverged(C, [A, B], ledger);
      };
      await withinLimit(run(), end);
    });
  } catch (error) {
    console.log(`convergence seed ${seed} failed after ${steps.length} step(s):\n${steps.join('\n')}`);
    error.message = `seed ${seed}: ${error.message}`;
    throw error;
  }
  console.log(`convergence seed ${seed}: ${steps.length} steps in ${((Date.now() - began) / 1000).toFixed(1)} s\n${steps.join('\n')}`);
});

// ---------------------------------------------------------------------------------------------
// Cases beside the random run, on one pair of desktops, each on rows of its own.

// The replica's own clock, read from a snapshot's stamp.
async function hostNow(replica) {
  return Date.parse((await answerIn(replica.main, 'get_sync_snapshot_local')).generated_at);
}

async function projectOn(replica, id) {
  return ((await snapshot(replica)).get('project') ?? []).find((row) => row.id === id) ?? null;
}

async function hostedProject(C, id) {
  const { data, error } = await C.from('projects').select('*').eq('id', id);
  assert.equal(error, null, JSON.stringify(error));
  return data[0] ?? null;
}

async function createProject(replica, ledger, name) {
  const reply = await command(replica, 'create_project_local', { name, color: '#3366ff' }, { activeUser: true });
  assert.ok(reply.ok, reply.error);
  await recordLocal(ledger, replica, 'projects', reply.value.id, replica.label);
  return reply.value.id;
}

async function renameProject(replica, ledger, id, name) {
  const reply = await command(replica, 'update_project_local', { id, name }, { activeUser: true });
  assert.ok(reply.ok, reply.error);
  return recordLocal(ledger, replica, 'projects', id, replica.label);
}

async function deleteProject(replica, ledger, id) {
  const reply = await command(replica, 'delete_project_local', { id });
  assert.ok(reply.ok, reply.error);
  await recordLocal(ledger, replica, 'projects', id, replica.label);
}

// The first replica's clock `minutes` ahead of the second's; clocks only move forward.
async function skew(ahead, behind, minutes) {
  const gap = (await hostNow(ahead)) - (await hostNow(behind)) - minutes * MINUTE_MS;
  if (gap < 0) await ahead.control.op('clock.advance', { ms: -gap });
  else if (gap > 0) await behind.control.op('clock.advance', { ms: gap });
}

// The skew case: A, ten minutes ahead, renames and pushes; five minutes on, B pulls that name and
// renames again with its smaller stamp; the guard keeps A's row. Answers the project and both names.
async function skewCase(A, B, ledger) {
  const id = await createProject(A, ledger, 'Skewed');
  await tick(A);
  await tick(B);
  await skew(A, B, 10);
  const aName = 'Skewed by A';
  const byA = await renameProject(A, ledger, id, aName);
  await tick(A);
  assert.equal((await hostedProject(ledger.C, id)).name, aName, 'A\'s push landed');
  for (const replica of [A, B]) await replica.control.op('clock.advance', { ms: 5 * MINUTE_MS });
  await tick(B);
  assert.equal((await projectOn(B, id)).name, aName, 'B pulled A\'s name');
  const bName = 'Skewed by B';
  const byB = await renameProject(B, ledger, id, bName);
  assert.ok(instant(byB.updated_at) < instant(byA.updated_at), `B's stamp ${byB.updated_at} is below A's ${byA.updated_at}`);
  await tick(B);
  return { id, aName, bName };
}

test('deterministic cases: a delete against a later edit and the reverse, clock skew, a late push, a push held open, a session before its project', async (t) => {
  await withReplicas(t, async ({ A, B, user, C }) => {
    const ledger = newLedger();
    ledger.C = C;

    await t.test('a delete made offline loses to a later edit elsewhere; the reverse order ends deleted everywhere', async () => {
      const kept = await createProject(A, ledger, 'Kept');
      const gone = await createProject(A, ledger, 'Gone');
      await tick(A);
      await tick(B);
      // Later edit wins: A deletes offline, B renames two minutes later and pushes first.
      await setOnline(A, false);
      await deleteProject(A, ledger, kept);
      await B.control.op('clock.advance', { ms: 2 * MINUTE_MS });
      await renameProject(B, ledger, kept, 'Kept by B');
      await tick(B);
      // Reverse: B renames first, A deletes offline three minutes later.
      await renameProject(B, ledger, gone, 'Renamed before the delete');
      await tick(B);
      await A.control.op('clock.advance', { ms: (await hostNow(B)) - (await hostNow(A)) + 3 * MINUTE_MS });
      await deleteProject(A, ledger, gone);
      await settle(A, B, ledger);
      const live = await hostedProject(C, kept);
      assert.equal(live.deleted, false);
      assert.equal(live.name, 'Kept by B');
      for (const replica of [A, B]) {
        assert.equal((await projectOn(replica, kept))?.name, 'Kept by B', `${replica.label} holds B's later name`);
        assert.equal(await projectOn(replica, gone), null, `${replica.label} dropped the deleted project`);
      }
      assert.equal((await hostedProject(C, gone)).deleted, true);
      await assertConverged(C, [A, B], ledger);
    });

    await t.test('under skew the larger stamp wins: B takes back A\'s name after its own older-stamped rename', async () => {
      const { id, aName } = await skewCase(A, B, ledger);
      assert.equal((await projectOn(B, id)).name, aName, 'B took A\'s row back from the guard\'s refusal');
      await settle(A, B, ledger);
      assert.equal((await hostedProject(C, id)).name, aName);
      for (const replica of [A, B]) assert.equal((await projectOn(replica, id)).name, aName);
      await assertConverged(C, [A, B], ledger);
    });

    await t.test('a late push: B offline for three ticks loses nothing of A\'s or C\'s, and its own edits reach A', async () => {
      // B's clock a minute ahead of A's, so B's offline rename is the later edit.
      await skew(B, A, 1);
      const shared = await createProject(A, ledger, 'Shared');
      await tick(A);
      await tick(B);
      await setOnline(B, false);
      const fromB = await createProject(B, ledger, 'Made offline on B');
      await renameProject(B, ledger, shared, 'Shared, renamed offline on B');
      const fromA = await createProject(A, ledger, 'Made on A meanwhile');
      const stamp = new Date(await hostNow(A)).toISOString();
      const fromC = randomUUID();
      const written = await C.from('projects').upsert([{ id: fromC, user_id: user.id, name: 'Made by C meanwhile', color: '#228844', created_at: stamp, updated_at: stamp }], { onConflict: 'id' });
      assert.equal(written.error, null, JSON.stringify(written.error));
      ledger.add({ table: 'projects', key: fromC, stamp: instant(stamp), deleted: false, row: { name: 'Made by C meanwhile' }, from: 'hosted', by: 'C' });
      for (let n = 0; n < 3; n += 1) {
        await tick(A);
        assert.equal((await tick(B)).ok, false, 'B is offline');
      }
      await settle(A, B, ledger);
      for (const id of [fromA, fromC]) assert.ok(await projectOn(B, id), `B has ${id}`);
      assert.ok(await projectOn(A, fromB), 'A has B\'s offline project');
      assert.equal((await projectOn(A, shared)).name, 'Shared, renamed offline on B');
      await assertConverged(C, [A, B], ledger);
    });

    await t.test('a 300-row write held open while A pulls is not skipped: A\'s next pull after its commit brings all 300', async () => {
      const { dbSession } = await import('../../../hosted/tests/helpers.mjs');
      const db = dbSession();
      const prefix = `held-${randomUUID().slice(0, 8)}`;
      try {
        await db.query('begin');
        await db.query(`insert into public.time_entries (id, user_id, entry_type, start_time, end_time, duration, productive_time, idle_time, break_time,
            is_active, status, tags, created_at, updated_at)
          select '${prefix}-' || g, '${user.id}', 'work', to_char(now() - make_interval(hours => g), 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
            to_char(now() - make_interval(hours => g) + interval '20 minutes', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'), 1200, 1200, 0, 0,
            false, 'FINALIZED', '[]'::jsonb, now(), now() - make_interval(hours => g)
          from generate_series(1, 300) g`);
        // A write committed while the big one is open sorts after it and is held back with it.
        const small = await C.from('projects').upsert([{ id: randomUUID(), user_id: user.id, name: 'Committed during the hold', updated_at: new Date().toISOString() }], { onConflict: 'id' });
        assert.equal(small.error, null, JSON.stringify(small.error));
        await tick(A);
        const during = ((await snapshot(A)).get('time_entry') ?? []).filter((row) => row.id.startsWith(prefix));
        assert.equal(during.length, 0, 'nothing of the open write is handed out');
        await db.query('commit');
      } finally {
        await db.close();
      }
      const pulled = await tick(A);
      assert.ok(pulled.summary?.appliedCount >= 300, `A's pull after the commit applied ${pulled.summary?.appliedCount}`);
      assert.equal(((await snapshot(A)).get('time_entry') ?? []).filter((row) => row.id.startsWith(prefix)).length, 300);
      await settle(A, B, ledger);
      await assertConverged(C, [A, B], ledger);
    });

    await t.test('a session booked to a project made offline reaches A with its project, though the session could go first', async () => {
      await setOnline(B, false);
      const project = await createProject(B, ledger, 'Made offline, tracked later');
      // The offline push fails the project's event; it waits out its back-off.
      assert.equal((await tick(B)).ok, false);
      await setOnline(B, true);
      const started = await startSession(B, ledger, project);
      assert.match(started, /^session /);
      await checkpoint(B, ledger, seeded(7));
      const session = B.session.id;
      await stopSession(B, B.session, ledger);
      await tick(B);
      await tick(A);
      await settle(A, B, ledger);
      const onA = ((await snapshot(A)).get('time_entry') ?? []).find((row) => row.id === session);
      assert.equal(onA?.project_id, project, 'A keeps the session\'s project');
      await assertConverged(C, [A, B], ledger);
    });

    // Last on this pair: it leaves B diverged on purpose.
    await t.test('the check can fail: with the push\'s read-back of refused rows off, B keeps its refused name and the check says so', async () => {
      await B.main.evaluate(() => { window.__ZENDARO_TEST_SYNC__ = { readBackRefused: false }; });
      const { id, aName, bName } = await skewCase(A, B, ledger);
      await settle(A, B, ledger);
      const problems = await findProblems(C, [A, B], ledger);
      assert.ok(problems.includes(`projects ${id}: B has name ${JSON.stringify(bName)} where the cloud has ${JSON.stringify(aName)}`), problems.join('\n'));
      // Its stamp differs too; nothing else diverged.
      assert.deepEqual(problems.filter((line) => !line.startsWith(`projects ${id}: B has `)), []);
    });
  });
});

// ---------------------------------------------------------------------------------------------
// The screens of two desktops.

const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);
const projectButton = (dashboard, name) => dashboard.getByRole('list', { name: 'Projects' }).getByRole('button', { name: `Open ${name}`, exact: true });

async function drained(replica) {
  for (let round = 0; round < 6; round += 1) {
    const status = await outbox(replica);
    if (emptyOutbox(status)) return;
    console.log(`${replica.label} still queues: ${sql(replica.dataDb, "SELECT entity_type || ' ' || operation || ' ' || status || ' ' || attempt_count || ' ' || COALESCE(last_error, '') FROM sync_outbox WHERE status IN ('pending', 'failed', 'syncing')")}`);
    // Past any back-off the queued events wait for.
    await replica.control.op('clock.advance', { ms: 5 * MINUTE_MS });
    await tick(replica);
  }
  throw new Error(`${replica.label}'s queue did not empty: ${JSON.stringify(await outbox(replica))}`);
}


test('a project typed on A\'s Projects page shows on B\'s open page after a tick of each; B\'s queue reads its offline rename', async (t) => {
  await withReplicas(t, async ({ A, B }) => {
    const pages = {};
    for (const replica of [A, B]) {
      pages[replica.label] = await openDashboard(replica.app, { page: 'projects' });
      await waitRoute(pages[replica.label], 'projects');
      await pages[replica.label].getByRole('button', { name: 'New project' }).waitFor();
    }
    const onA = pages.A;
    const onB = pages.B;
    await onA.getByRole('button', { name: 'New project' }).click();
    await onA.getByRole('textbox', { name: /Name/ }).fill('Lighthouse');
    await onA.getByRole('textbox', { name: /Name/ }).press('Enter');
    await onA.locator('.toast', { hasText: 'Lighthouse created.' }).waitFor();
    await shot(onB, 'sync-convergence-b-before-ticks', { settleMs: 300 });
    assert.equal(await projectButton(onB, 'Lighthouse').count(), 0);
    await tick(A);
    await tick(B);
    await projectButton(onB, 'Lighthouse').waitFor();
    await shot(onA, 'sync-convergence-a-projects', { settleMs: 300 });
    await shot(onB, 'sync-convergence-b-projects', { settleMs: 300 });

    // Whatever B still had queued from its start (its restore's writes) goes first: the line below
    // is about the rename alone.
    await drained(B);
    assert.equal(await diagnosticsQueue(onB), '0 pending');
    await setOnline(B, false);
    await projectButton(onB, 'Lighthouse').click();
    await onB.getByRole('button', { name: /Edit/ }).click();
    await onB.getByRole('textbox', { name: /Name/ }).fill('Lighthouse North');
    await onB.getByRole('button', { name: 'Save changes' }).click();
    await onB.locator('.toast', { hasText: 'Lighthouse North saved.' }).waitFor();
    assert.match(await diagnosticsQueue(onB), /^1 pending/);
    await tick(B);
    assert.match(await diagnosticsQueue(onB), /^1 pending|retrying/);
    await setOnline(B, true);
    // The offline run failed the event without a counted attempt: it comes back after its back-off.
    await B.control.op('clock.advance', { ms: 5 * MINUTE_MS });
    await tick(B);
    assert.equal(await diagnosticsQueue(onB), '0 pending');
    await tick(A);
    await projectButton(onA, 'Lighthouse North').waitFor();
    await shot(onA, 'sync-convergence-a-after-rename', { settleMs: 300 });
  });
});
