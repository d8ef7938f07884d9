// Another device's projects and time entries, written to the stand-in by a Node client of the
// signed-in account and read back with the pull functions from the start pair ('0', 0), apply in
// the main page through apply_cloud_sync_batch (raw bridge calls: the pull engine that makes them
// comes later). The store lists them, the Projects page shows them with their tracked time, and
// the pair the batch answers is where the next pull finds nothing more.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CONSENT_VERSION, answerIn, openDashboard, routedTo, shot, signedInMain, waitUntil, withApp } from '../harness.js';

// Every page from the pair on, as the sync engine will page it. A writer still open elsewhere in
// the shared stand-in holds rows back until it ends, so the pull is asked again until `count` came.
async function pullAll(client, fn, count, from = { xid: '0', seq: 0 }) {
  return waitUntil(async () => {
    const rows = [];
    let after = from;
    for (;;) {
      const { data, error } = await client.rpc(fn, { p_after_xid: after.xid, p_after_seq: after.seq, p_limit: 2 });
      assert.equal(error, null, JSON.stringify(error));
      rows.push(...data);
      if (data.length) after = { xid: data[data.length - 1].server_xid, seq: data[data.length - 1].server_seq };
      if (data.length < 2) break;
    }
    return rows.length >= count ? rows : null;
  }, `${count} rows from ${fn}`);
}

const applyIn = (main, user, entityType, rows, from = { xid: '0', seq: 0 }) => {
  const last = rows[rows.length - 1];
  return answerIn(main, 'apply_cloud_sync_batch', {
    authUserId: user.id, entityType, rows,
    cursorUpdatedAt: last.updated_at, cursorId: last.id, cursorXid: from.xid, cursorSeq: from.seq,
  });
};

test('projects and time entries pulled from the stand-in apply in main, and the answered pair pulls nothing more', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const { user } = await signedInMain(app.control, main, { prefix: 'cloud-apply' });
    const { client } = user;

    const stamp = new Date().toISOString();
    const projects = [
      { id: 'cloud-atlas', user_id: user.id, name: 'Cloud Atlas', color: '#3366CC', billing_method: 'hourly', rate: 60, status: 'active' },
      { id: 'cloud-bakery', user_id: user.id, name: 'Cloud Bakery', color: '#CC6633', billing_method: 'none', status: 'active' },
      { id: 'cloud-old', user_id: user.id, name: 'Cloud Old', status: 'archived', archived_at: stamp },
    ];
    const start = Date.now() - 3 * 3600_000;
    const entries = [0, 1, 2].map((n) => ({
      id: `cloud-entry-${n}`, user_id: user.id, project_id: n < 2 ? 'cloud-atlas' : 'cloud-bakery',
      start_time: new Date(start + n * 3600_000).toISOString(), end_time: new Date(start + n * 3600_000 + 1800_000).toISOString(),
      productive_time: 1500, idle_time: 300, break_time: 0, duration: 1800, is_active: false,
      entry_type: 'work', status: 'FINALIZED', tags: ['pulled'],
    }));
    for (const [table, rows] of [['projects', projects], ['time_entries', entries]]) {
      const { error } = await client.from(table).upsert(rows, { onConflict: 'id' });
      assert.equal(error, null, `${table}: ${JSON.stringify(error)}`);
    }

    const pulledProjects = await pullAll(client, 'pull_projects', projects.length);
    const pulledEntries = await pullAll(client, 'pull_time_entries', entries.length);
    const appliedProjects = await applyIn(main, user, 'project', pulledProjects);
    const lastProject = pulledProjects[pulledProjects.length - 1];
    assert.deepEqual(appliedProjects, {
      entity_type: 'project', applied_count: 3, skipped_count: 0, deleted_count: 0,
      cursor_updated_at: lastProject.updated_at, cursor_id: lastProject.id,
      cursor_xid: lastProject.server_xid, cursor_seq: lastProject.server_seq,
    });
    const appliedEntries = await applyIn(main, user, 'time_entry', pulledEntries);
    assert.equal(appliedEntries.applied_count, 3);

    const listed = await answerIn(main, 'get_projects_local', {}, { activeUser: true });
    assert.deepEqual(listed.map((p) => `${p.name}|${p.status}|${p.synced}`).sort(),
      ['Cloud Atlas|active|1', 'Cloud Bakery|active|1', 'Cloud Old|archived|1']);
    const day = (offset) => new Date(Date.now() + offset * 86400_000).toLocaleDateString('en-CA');
    const stored = await answerIn(main, 'get_time_entries_range_local', { startDate: day(-1), endDate: day(1) }, { activeUser: true });
    assert.deepEqual(stored.map((e) => `${e.id}|${e.project_id}|${e.duration}|${e.tags}`).sort(),
      entries.map((e) => `${e.id}|${e.project_id}|1800|["pulled"]`));
    // One roll-up after the batch counted the pulled time into its projects' totals.
    const totals = await answerIn(main, 'get_project_entries_local', {}, { activeUser: true });
    assert.equal(totals.find((row) => row.project_id === 'cloud-atlas')?.duration, 3600);

    // From the answered pair the pulls find nothing more.
    for (const [fn, answer] of [['pull_projects', appliedProjects], ['pull_time_entries', appliedEntries]]) {
      const { data, error } = await client.rpc(fn, { p_after_xid: answer.cursor_xid, p_after_seq: answer.cursor_seq, p_limit: 200 });
      assert.equal(error, null, JSON.stringify(error));
      assert.deepEqual(data, [], `${fn} after ${answer.cursor_xid}/${answer.cursor_seq}`);
    }

    const dashboard = await openDashboard(app, { page: 'projects' });
    const rows = dashboard.getByRole('list', { name: 'Projects' });
    await rows.getByRole('button', { name: 'Open Cloud Atlas' }).waitFor();
    await rows.getByRole('button', { name: 'Open Cloud Bakery' }).waitFor();
    // Atlas's pulled hour at its pulled rate.
    await rows.getByText('$60.00 / hr').waitFor();
    await shot(dashboard, 'cloud-apply-projects', { settleMs: 300 });
  });
});

test('segments pulled before their session wait for it, and arrive with it on the next pull', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const { user } = await signedInMain(app.control, main, { prefix: 'cloud-segments' });
    const { client } = user;

    // Twenty minutes earlier today: the session and its two app segments.
    const midnight = new Date();
    midnight.setHours(0, 0, 0, 0);
    const start = Math.max(Date.now() - 25 * 60_000, midnight.getTime() + 60_000);
    const at = (minutes) => new Date(start + minutes * 60_000).toISOString();
    const session = {
      id: 'cloud-session', user_id: user.id, start_time: at(0), end_time: at(20), productive_time: 1200,
      idle_time: 0, break_time: 0, duration: 1200, is_active: false, entry_type: 'work', status: 'FINALIZED',
    };
    const segments = [
      { id: 'cloud-seg-1', app: 'Cloud Editor', from: 0, to: 15 },
      { id: 'cloud-seg-2', app: 'Cloud Browser', from: 15, to: 20 },
    ].map(({ id, app: name, from, to }) => ({
      id, user_id: user.id, time_entry_id: session.id, app_name: name, window_title: `${name} window`,
      start_time: at(from), end_time: at(to), productive_time: (to - from) * 60, idle_time: 0, break_time: 0,
      duration: (to - from) * 60,
    }));

    // The segments reach the cloud first; pulled now, they wait and the pair stays at the start.
    let written = await client.from('app_entries').upsert(segments, { onConflict: 'id' });
    assert.equal(written.error, null, JSON.stringify(written.error));
    const early = await pullAll(client, 'pull_app_entries', segments.length);
    const waiting = await applyIn(main, user, 'app_entry', early);
    assert.equal(waiting.applied_count, 0);
    assert.equal(waiting.skipped_count, 2);
    assert.deepEqual([waiting.cursor_xid, waiting.cursor_seq], ['0', 0]);

    // Then the session; its pull, then the segments' again from the pair the first apply answered.
    written = await client.from('time_entries').upsert([session], { onConflict: 'id' });
    assert.equal(written.error, null, JSON.stringify(written.error));
    const entries = await pullAll(client, 'pull_time_entries', 1);
    assert.equal((await applyIn(main, user, 'time_entry', entries)).applied_count, 1);
    const from = { xid: waiting.cursor_xid, seq: waiting.cursor_seq };
    const again = await pullAll(client, 'pull_app_entries', segments.length, from);
    const arrived = await applyIn(main, user, 'app_entry', again, from);
    const last = again[again.length - 1];
    assert.equal(arrived.applied_count, 2);
    assert.deepEqual([arrived.cursor_xid, arrived.cursor_seq], [last.server_xid, last.server_seq]);

    const day = (offset) => new Date(Date.now() + offset * 86400_000).toLocaleDateString('en-CA');
    const stored = await answerIn(main, 'get_app_entries_range_local', { startDate: day(-1), endDate: day(1) }, { activeUser: true });
    assert.deepEqual(stored.map((e) => `${e.id}|${e.time_entry_id}|${e.app_name}|${e.duration}`).sort(),
      ['cloud-seg-1|cloud-session|Cloud Editor|900', 'cloud-seg-2|cloud-session|Cloud Browser|300']);

    // The dashboard's timeline names the pulled session by its main app and lists both apps.
    const dashboard = await openDashboard(app, { page: 'dashboard' });
    const timeline = dashboard.getByRole('region', { name: "Today's timeline" });
    const slot = timeline.getByRole('button', { name: /^Cloud Editor, / });
    await slot.waitFor();
    await slot.hover();
    const apps = dashboard.getByRole('tooltip').locator('.nl-tlc-apps');
    await apps.getByText('Cloud Editor', { exact: true }).waitFor();
    await apps.getByText('Cloud Browser', { exact: true }).waitFor();
    await shot(dashboard, 'cloud-apply-segments', { settleMs: 300 });
  });
});

// An account onboarded on another device: its hosted profile (complete, agreed to the current
// notice) and its journey's answer, pulled from the stand-in and applied through the command on a
// device that has not been onboarded, complete the onboarding here; a reload opens the tracking
// popup, neither the journey nor the re-consent screen.
test('a pulled profile and its answers complete the onboarding on this device', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const { user } = await signedInMain(app.control, main, { prefix: 'cloud-onboarding', onboard: false });
    const { client } = user;
    // Written once this device's routing has settled on the journey, so no progress it saves comes later.
    await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-gate') === 'resolved');
    assert.notEqual(await main.locator('.startup-root').getAttribute('data-screen'), 'tracking');

    const journey = { version: 4, step: 'done', answers: { name: 'Ana' } };
    const consent = { policy_version: CONSENT_VERSION, accepted_at: '2026-10-02T08:00:00+00:00', consent_text_hash: 'sha256:other-device' };
    const profile = await client.from('profiles').upsert({
      auth_user_id: user.id, email: user.email, onboarding_completed: true, onboarding_data: { v4: journey },
      privacy_consent_data: consent, settings_data: { theme: 'dark' },
    });
    assert.equal(profile.error, null, JSON.stringify(profile.error));
    const answer = await client.from('onboarding_responses').upsert({
      id: 'answer-from-other-device', user_id: user.id, question_key: 'onboarding-v3', response_value: journey,
      onboarding_version: 'v1', answered_at: '2026-10-02T08:00:00+00:00',
    }, { onConflict: 'user_id,question_key,onboarding_version' });
    assert.equal(answer.error, null, JSON.stringify(answer.error));

    const profiles = await pullAll(client, 'pull_profiles', 1);
    const answers = await pullAll(client, 'pull_onboarding_responses', 1);
    const lastProfile = profiles[profiles.length - 1];
    const appliedProfile = await answerIn(main, 'apply_cloud_sync_batch', {
      authUserId: user.id, entityType: 'profile', rows: profiles,
      cursorUpdatedAt: lastProfile.updated_at, cursorId: user.id, cursorXid: '0', cursorSeq: 0,
    });
    assert.equal(appliedProfile.applied_count, 1);
    assert.equal(appliedProfile.cursor_id, user.id);
    const appliedAnswers = await applyIn(main, user, 'onboarding_response', answers);
    assert.equal(appliedAnswers.applied_count, 1);

    const stored = await answerIn(main, 'load_onboarding_progress');
    assert.equal(stored.current_screen, 'tracking');
    assert.equal(stored.completed, true);
    assert.deepEqual(stored.responses.map((r) => [r.question_key, r.response_value]), [['onboarding-v3', journey]]);
    const here = await answerIn(main, 'get_current_user');
    assert.equal(here.onboarding_completed, true);
    assert.equal(here.onboarding_step, 'tracking');
    assert.equal(here.theme, 'dark');
    // The pull state now starts each type after what was applied.
    const state = await answerIn(main, 'get_cloud_pull_state_local', { authUserId: user.id });
    const cursor = state.cursors.find((c) => c.entity_type === 'onboarding_response');
    assert.equal(cursor.last_pulled_xid, answers[answers.length - 1].server_xid);

    await main.reload();
    await routedTo(main, 'tracking');
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    assert.equal(await main.locator('.startup-root').getAttribute('data-reconsent'), 'false');
    await shot(main, 'cloud-apply-onboarded', { settleMs: 300 });
  });
});
