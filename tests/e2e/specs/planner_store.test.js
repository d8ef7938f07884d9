// The planner's eleven commands over the real bridge (no screen drives them yet: the calendar and
// board pages will): each answers its row with the keys in their fixed order, a refusal writes
// nothing, and the dashboard page's task calls, in the wire form its data layer sends, list the task.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, invokeIn, openDashboard, shot, signedInMain, withApp } from '../harness.js';

const TASK_KEYS = ['id', 'user_id', 'project_id', 'title', 'done_at', 'estimate_minutes', 'archived_at', 'created_at',
  'updated_at', 'planned_date', 'start_time', 'end_time', 'status', 'position'];
const BLOCK_KEYS = ['id', 'user_id', 'project_id', 'title', 'start_time', 'end_time', 'source', 'feed_id', 'external_id',
  'created_at', 'updated_at', 'tasks'];

function assertTask(row) {
  assert.deepEqual(Object.keys(row), TASK_KEYS);
  return row;
}
function assertBlock(row) {
  assert.deepEqual(Object.keys(row), BLOCK_KEYS);
  row.tasks.forEach(assertTask);
  return row;
}

test('the eleven planner commands answer their rows in key order and a refusal leaves nothing', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    const owner = await answerIn(main, 'get_canonical_user_id');

    const block = assertBlock(await call('create_plan_block_local', {
      projectId: null, title: '  Deep\twork ', startTime: '2026-05-04T11:00:00+02:00', endTime: '2026-05-04T10:30:00Z',
    }));
    assert.equal(block.user_id, owner);
    assert.equal(block.title, 'Deep work');
    assert.equal(block.start_time, '2026-05-04T09:00:00.000Z');
    assert.equal(block.source, 'zendaro');
    assert.deepEqual(block.tasks, []);

    const first = assertTask(await call('create_task_local', {
      title: 'Write the outline', projectId: null, blockId: block.id, estimateMinutes: 45,
    }));
    assert.equal(first.status, 'todo');
    assert.equal(first.estimate_minutes, 45);
    assert.equal(first.done_at, null);
    const second = assertTask(await call('create_task_local', { title: 'Review', projectId: null, blockId: null, estimateMinutes: null }));

    const scheduled = assertTask(await call('schedule_task_local', {
      id: second.id, plannedDate: '2026-05-04', startTime: '2026-05-04T10:00:00.5+00:00', endTime: '2026-05-04T10:30:00Z', status: ' Doing ',
    }));
    assert.equal(scheduled.status, 'doing');
    assert.equal(scheduled.start_time, '2026-05-04T10:00:00.500Z');
    const ticked = assertTask(await call('update_task_local', {
      id: first.id, title: 'Write the outline', projectId: null, done: true, estimateMinutes: 45,
    }));
    assert.equal(ticked.status, 'done');
    assert.equal(ticked.done_at, ticked.updated_at);

    const reordered = assertBlock(await call('set_plan_block_tasks_local', { blockId: block.id, taskIds: [second.id, ` ${first.id} `, 'unknown'] }));
    assert.deepEqual(reordered.tasks.map((task) => task.id), [second.id, first.id]);
    const moved = assertBlock(await call('update_plan_block_local', {
      id: block.id, projectId: null, title: 'Deep work', startTime: '2026-05-04T09:00:00Z', endTime: '2026-05-04T11:00:00Z',
    }));
    assert.equal(moved.end_time, '2026-05-04T11:00:00.000Z');
    assert.deepEqual(moved.tasks.map((task) => task.id), [second.id, first.id]);

    const listed = await call('get_plan_blocks_range_local', { startDate: '2026-05-03', endDate: '2026-05-05' });
    assert.equal(listed.length, 1);
    assertBlock(listed[0]);
    assert.deepEqual(listed[0], moved);
    const tasks = (await call('get_tasks_local', {})).map(assertTask);
    assert.deepEqual(tasks.map((task) => task.id), [second.id, first.id], 'a planned day lists first');
    const open = (await call('get_open_tasks_local', {})).map(assertTask);
    assert.deepEqual(open.map((task) => task.id), [second.id]);

    // Refusals answer their fixed texts and write nothing.
    const refusals = [
      ['create_task_local', { title: ' \n ', projectId: null, blockId: null, estimateMinutes: null }, 'A task needs a name.'],
      ['create_task_local', { title: 'Too long', estimateMinutes: 1441 }, 'An estimate is between 1 minute and 24 hours.'],
      ['schedule_task_local', { id: second.id, plannedDate: null, startTime: '2026-05-04T10:00:00Z', endTime: '2026-05-04T11:00:00Z', status: 'todo' },
        'A task with a time needs a day.'],
      ['get_plan_blocks_range_local', { startDate: '2026-5-4', endDate: '2026-05-04' }, 'Date range must be YYYY-MM-DD.'],
      ['set_plan_block_tasks_local', { blockId: 'not-a-block', taskIds: [] }, 'Block not found.'],
      ['create_task_local', { title: 'Lost', userId: 'someone-else' },
        'Validation error: Requested user_id does not match the active product identity'],
    ];
    for (const [cmd, args, text] of refusals) {
      const reply = await invokeIn(main, cmd, args, { activeUser: true });
      assert.deepEqual(reply, { ok: false, error: text }, cmd);
    }
    const wrongType = await invokeIn(main, 'create_task_local', { title: 'A', estimateMinutes: 'ten' }, { activeUser: true });
    assert.equal(wrongType.ok, false);
    assert.match(wrongType.error, /^invalid args `estimateMinutes` for command `create_task_local`/);
    assert.equal((await call('get_tasks_local', {})).length, 2);

    assert.equal(await call('delete_task_local', { id: first.id }), true);
    assert.equal(await call('delete_task_local', { id: first.id }), false);
    assert.deepEqual((await call('get_plan_blocks_range_local', { startDate: '2026-05-04', endDate: '2026-05-04' }))[0].tasks
      .map((task) => task.id), [second.id]);
    assert.equal(await call('delete_plan_block_local', { id: block.id }), true);
    assert.equal(await call('delete_plan_block_local', { id: block.id }), false);
    assert.deepEqual((await call('get_tasks_local', {})).map((task) => task.id), [second.id], 'a task outlives its block');
  });
});

test("the dashboard page's task create, in its data layer's wire form, is listed by the next read", async (t) => {
  await withApp(t, async (app) => {
    await signedInMain(app.control, app.pages.get('main'), { prefix: 'planner' });
    const dashboard = await openDashboard(app);
    // What the data layer's createTask and getTasks send: no userId, absent values as null.
    const created = await answerIn(dashboard, 'create_task_local', { title: 'Plan the week', projectId: null, blockId: null, estimateMinutes: null });
    assertTask(created);
    const listed = await answerIn(dashboard, 'get_tasks_local');
    assert.deepEqual(listed.map((task) => task.title), ['Plan the week']);
    assert.deepEqual(listed[0], created);
    await shot(dashboard, 'planner-store-dashboard');
  });
});
