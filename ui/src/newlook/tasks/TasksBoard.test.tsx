import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';

vi.setConfig({ testTimeout: 30_000 });
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', currency: 'USD' }, loading: false }) }));

type Row = Record<string, unknown>;
const projectRow = (id: string, over: Row = {}): Row => ({
  id, user_id: 'u', name: id, color: '#60bb98', billing_method: 'none', status: 'active', created_at: '', updated_at: '', ...over,
});
const taskRow = (id: string, over: Row = {}): Row => ({
  id, user_id: 'u', title: id, project_id: null, status: 'todo', done_at: null, planned_date: null, start_time: null, end_time: null,
  estimate_minutes: null, position: 0, created_at: '', updated_at: '', ...over,
});

// The planner store in memory, every invoke recorded, any command made to fail.
async function fakeStore(tasks: Row[], projects: Row[] = [projectRow('site', { name: 'Site' }), projectRow('app', { name: 'App' })]) {
  const { FakeHost } = await import('../../test/fakeHost');
  const host = new FakeHost('dashboard');
  const rows = tasks.map((row) => ({ ...row }));
  const fail = new Set<string>();
  const command = (name: string, run: (args: Row) => unknown) =>
    host.commands.set(name, (args) => {
      if (fail.has(name)) throw new Error('disk I/O error');
      return run(args);
    });
  command('get_projects_local', () => projects);
  command('get_clients_local', () => []);
  command('get_tasks_local', () => rows);
  command('create_task_local', (args) => {
    const row = taskRow(`t${rows.length + 1}`, { title: args.title, project_id: args.projectId });
    rows.push(row);
    return row;
  });
  command('schedule_task_local', (args) => {
    const row = rows.find((r) => r.id === args.id)!;
    Object.assign(row, { planned_date: args.plannedDate, start_time: args.startTime, end_time: args.endTime, status: args.status, done_at: args.status === 'done' ? '2026-12-14T12:00:00.000Z' : null });
    return row;
  });
  command('update_task_local', (args) => {
    const row = rows.find((r) => r.id === args.id)!;
    Object.assign(row, { title: args.title, project_id: args.projectId });
    return row;
  });
  command('delete_task_local', (args) => {
    const at = rows.findIndex((r) => r.id === args.id);
    if (at >= 0) rows.splice(at, 1);
    return at >= 0;
  });
  const calls = (name: string) => host.invoked(name).map((message) => message.args as Row);
  return { host, rows, fail, calls };
}

const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

async function board(tasks: Row[], props: { project?: string } = {}) {
  const store = await fakeStore(tasks);
  const { TasksBoard } = await import('./TasksBoard');
  const say = vi.fn();
  render(
    <>
      <button type="button">outside</button>
      <TasksBoard {...props} say={say} />
    </>,
  );
  await settle();
  return { ...store, say };
}

const column = (name: string) => screen.getByRole('region', { name });
const addField = () => screen.queryByRole('textbox', { name: 'New task' });
const openAdd = () => fireEvent.click(screen.getByRole('button', { name: 'Add a task' }));
const typeAndEnter = async (field: HTMLElement, text: string) => {
  fireEvent.change(field, { target: { value: text } });
  fireEvent.keyDown(field, { key: 'Enter' });
  await settle();
};

beforeEach(() => {
  vi.resetModules();
  window.localStorage.clear();
});
afterEach(async () => (await import('../../platform/host')).resetBridge());

describe('TasksBoard', () => {
  it('lists each status in its column with its count and says "Nothing here." when empty', async () => {
    await board([taskRow('Write', { project_id: 'site' }), taskRow('Ship', { status: 'doing', project_id: 'gone' })]);
    expect(within(column('To do')).getByRole('button', { name: 'Write' })).toBeTruthy();
    expect(within(column('In progress')).getByText('1')).toBeTruthy();
    expect(within(column('Done')).getByText('Nothing here.')).toBeTruthy();
    expect(within(column('To do')).getByText('Site')).toBeTruthy();
    // A project that is not a stored one shows as none.
    expect(within(column('In progress')).getByText('No project yet')).toBeTruthy();
  });

  it('a long column draws its first screen at once and the rest over the next frames, counted in full', async () => {
    await board(Array.from({ length: 400 }, (_, n) => taskRow(`t${n}`)));
    const { FIRST_CARDS } = await import('./TasksBoard');
    expect(within(column('To do')).getByText('400')).toBeTruthy();
    const early = within(column('To do')).getAllByRole('button', { name: /^t\d+$/ }).length;
    expect(early).toBeGreaterThanOrEqual(FIRST_CARDS);
    expect(early).toBeLessThan(400);
    // A slice per frame: on a busy machine the frames come slowly, so wait for them, not for a second.
    await waitFor(() => expect(within(column('To do')).getAllByRole('button', { name: /^t\d+$/ })).toHaveLength(400), { timeout: 10_000 });
  });

  it('the first slice after the first screen waits one frame, so the frame after that screen is not held back', async () => {
    const frames: FrameRequestCallback[] = [];
    const request = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    const cancel = vi.spyOn(window, 'cancelAnimationFrame').mockImplementation(() => undefined);
    onTestFinished(() => {
      request.mockRestore();
      cancel.mockRestore();
    });
    await board(Array.from({ length: 700 }, (_, n) => taskRow(`t${n}`)));
    const { FIRST_CARDS } = await import('./TasksBoard');
    const shown = () => within(column('To do')).getAllByRole('button', { name: /^t\d+$/ }).length;
    const frame = () => act(() => frames.splice(0).forEach((callback) => callback(performance.now())));
    expect(shown()).toBe(FIRST_CARDS);
    await frame();
    expect(shown()).toBe(FIRST_CARDS);
    await frame();
    const second = shown();
    expect(second).toBeGreaterThan(FIRST_CARDS);
    // From then on a slice a frame.
    await frame();
    expect(shown()).toBeGreaterThan(second);
  });

  it('Enter adds and keeps the field open; Escape empties and closes; leaving it blank closes', async () => {
    const { calls } = await board([]);
    openAdd();
    expect(document.activeElement).toBe(addField());
    expect(within(column('To do')).queryByText('Nothing here.')).toBeNull();
    await typeAndEnter(addField()!, '  Write the brief ');
    expect(calls('create_task_local')).toEqual([{ title: 'Write the brief', projectId: 'site', blockId: null, estimateMinutes: null }]);
    expect(within(column('To do')).getByRole('button', { name: 'Write the brief' })).toBeTruthy();
    expect((addField() as HTMLInputElement).value).toBe('');
    expect(window.localStorage.getItem('zendaro-tasks-project')).toBe('site');

    fireEvent.change(addField()!, { target: { value: 'half' } });
    fireEvent.keyDown(addField()!, { key: 'Escape' });
    expect(addField()).toBeNull();
    openAdd();
    expect((addField() as HTMLInputElement).value).toBe('');
    fireEvent.blur(addField()!);
    expect(addField()).toBeNull();
  });

  it('a blank title adds nothing and closes the field; the stored last project is used while active', async () => {
    window.localStorage.setItem('zendaro-tasks-project', 'app');
    const { calls } = await board([]);
    openAdd();
    await typeAndEnter(addField()!, '   ');
    expect(addField()).toBeNull();
    openAdd();
    await typeAndEnter(addField()!, 'Plan');
    expect(calls('create_task_local').map((args) => args.projectId)).toEqual(['app']);
  });

  it('says "The task could not be added" without the error, and stores no project', async () => {
    const { fail, say } = await board([]);
    fail.add('create_task_local');
    openAdd();
    await typeAndEnter(addField()!, 'Plan');
    expect(say).toHaveBeenCalledWith('The task could not be added');
    expect(window.localStorage.getItem('zendaro-tasks-project')).toBeNull();
  });

  it('ticks an open task to done and a done one back to "todo", keeping day and slot', async () => {
    const { calls } = await board([
      taskRow('Ship', { status: 'doing', planned_date: '2026-12-14', start_time: '2026-12-14T09:00:00.000Z', end_time: '2026-12-14T10:00:00.000Z' }),
      taskRow('Old', { status: 'done', done_at: '2026-12-13T10:00:00.000Z' }),
    ]);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Finish Ship' }));
    await settle();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Reopen Old' }));
    await settle();
    expect(calls('schedule_task_local')).toEqual([
      { id: 'Ship', plannedDate: '2026-12-14', startTime: '2026-12-14T09:00:00.000Z', endTime: '2026-12-14T10:00:00.000Z', status: 'done' },
      { id: 'Old', plannedDate: null, startTime: null, endTime: null, status: 'todo' },
    ]);
    expect(within(column('Done')).getByRole('button', { name: 'Ship' })).toBeTruthy();
    expect(within(column('To do')).getByRole('button', { name: 'Old' })).toBeTruthy();
    // Ticking does not open the popover.
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a failed status change says "The task could not be saved" and the card stays where the store has it', async () => {
    const { fail, say } = await board([taskRow('Ship')]);
    fail.add('schedule_task_local');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Finish Ship' }));
    await settle();
    expect(say).toHaveBeenCalledWith('The task could not be saved');
    expect(within(column('To do')).getByRole('button', { name: 'Ship' })).toBeTruthy();
  });

  it('drops move a card by its id; its own column, an unknown id or another type make no call', async () => {
    const { calls } = await board([taskRow('Ship'), taskRow('Other', { project_id: 'app' })], { project: 'site' });
    const dropOn = (name: string, data: Record<string, string>) => {
      const dataTransfer = { types: Object.keys(data), getData: (type: string) => data[type] ?? '', dropEffect: 'none' };
      const over = fireEvent.dragOver(column(name), { dataTransfer });
      const dropped = fireEvent.drop(column(name), { dataTransfer });
      return { over, dropped };
    };
    // fireEvent answers false when the default was prevented.
    expect(dropOn('To do', { 'application/x-zendaro-task': 'Ship' }).dropped).toBe(false);
    expect(dropOn('Done', { 'application/x-zendaro-task': 'gone' }).dropped).toBe(true);
    expect(dropOn('Done', { 'text/plain': 'Ship' })).toEqual({ over: true, dropped: true });
    await settle();
    expect(calls('schedule_task_local')).toEqual([]);
    // A task outside the filter is still found among the loaded ones.
    dropOn('In progress', { 'application/x-zendaro-task': 'Other' });
    await settle();
    expect(calls('schedule_task_local').map((args) => [args.id, args.status])).toEqual([['Other', 'doing']]);
  });

  it('drag start carries the id under the board type, moving', async () => {
    await board([taskRow('Ship')]);
    const set = vi.fn();
    const dataTransfer = { setData: set, effectAllowed: 'all' };
    fireEvent.dragStart(screen.getByRole('button', { name: 'Ship' }), { dataTransfer });
    expect(set).toHaveBeenCalledWith('application/x-zendaro-task', 'Ship');
    expect(dataTransfer.effectAllowed).toBe('move');
  });
});

describe('TaskPopover on the board', () => {
  const today = async () => (await import('../../services/dateKeys')).todayKey();

  async function opened(rows: Row[]) {
    const store = await board(rows);
    fireEvent.click(screen.getByRole('button', { name: String(rows[0]!.title) }));
    const dialog = screen.getByRole('dialog', { name: `Edit ${String(rows[0]!.title)}` });
    return { ...store, dialog };
  }

  it('renaming to the same text or to blanks makes no call and the field returns to the title', async () => {
    const { calls, dialog } = await opened([taskRow('Ship')]);
    const field = within(dialog).getByRole('textbox', { name: 'Task' }) as HTMLInputElement;
    for (const text of ['Ship', '   ', ' Ship ']) {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.blur(field);
    }
    await settle();
    expect(calls('update_task_local')).toEqual([]);
    expect(field.value).toBe('Ship');
    fireEvent.change(field, { target: { value: ' Ship it ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    fireEvent.blur(field);
    await settle();
    expect(calls('update_task_local')).toEqual([{ id: 'Ship', title: 'Ship it', projectId: null, done: false, estimateMinutes: null }]);
    expect(screen.getByRole('dialog', { name: 'Edit Ship it' })).toBeTruthy();
  });

  it('day, status and project controls send their calls; the day clears a slot, the status keeps it', async () => {
    const key = await today();
    const slot = { planned_date: key, start_time: `${key}T09:00:00.000Z`, end_time: `${key}T10:00:00.000Z` };
    const { calls, dialog } = await opened([taskRow('Ship', { ...slot, project_id: 'site' })]);
    const day = within(dialog).getByRole('radiogroup', { name: 'Day' });
    expect(within(day).getByRole('radio', { name: 'Today' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(within(dialog).getByRole('radio', { name: 'In progress' }));
    await settle();
    fireEvent.click(within(day).getByRole('radio', { name: 'Tomorrow' }));
    await settle();
    const { addDaysToKey } = await import('../../services/dateKeys');
    expect(calls('schedule_task_local')).toEqual([
      { id: 'Ship', plannedDate: key, startTime: slot.start_time, endTime: slot.end_time, status: 'doing' },
      { id: 'Ship', plannedDate: addDaysToKey(key, 1), startTime: null, endTime: null, status: 'doing' },
    ]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Project: Site' }));
    fireEvent.click(screen.getByRole('option', { name: 'App' }));
    await settle();
    expect(calls('update_task_local')).toEqual([{ id: 'Ship', title: 'Ship', projectId: 'app', done: false, estimateMinutes: null }]);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('failures say only their label', async () => {
    const { fail, say, dialog } = await opened([taskRow('Ship')]);
    fail.add('schedule_task_local');
    fail.add('update_task_local');
    fail.add('delete_task_local');
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Done' }));
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Today' }));
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Task' }), { target: { value: 'New' } });
    fireEvent.blur(within(dialog).getByRole('textbox', { name: 'Task' }));
    await settle();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete task' }));
    await settle();
    expect(say.mock.calls.map(([text]) => text)).toEqual([
      'The status could not be saved',
      'The day could not be saved',
      'The name could not be saved',
      'The task could not be deleted',
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Ship' })).toBeTruthy();
  });

  it('"Delete task" closes it and removes the card; Escape, "Close" and an outside press close it', async () => {
    const { calls } = await opened([taskRow('Ship'), taskRow('Keep')]);
    fireEvent.click(screen.getByRole('button', { name: 'Delete task' }));
    await settle();
    expect(calls('delete_task_local')).toEqual([{ id: 'Ship' }]);
    expect(screen.queryByRole('button', { name: 'Ship' })).toBeNull();
    const open = () => fireEvent.click(screen.getByRole('button', { name: 'Keep' }));
    open();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    fireEvent.pointerDown(screen.getByRole('button', { name: 'outside' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a press inside its project list keeps it open; Escape there closes only the list', async () => {
    const { dialog } = await opened([taskRow('Ship', { project_id: 'site' })]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Project: Site' }));
    fireEvent.pointerDown(screen.getByRole('option', { name: 'App' }));
    expect(screen.getByRole('listbox', { name: 'Project' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('ProjectSelect', () => {
  const options = [
    { id: 'site', name: 'Site', color: '#111111' },
    { id: 'app', name: 'App', color: '#222222' },
  ];

  function Harness({ initial, onChange, allowNone }: { initial: string | null; onChange: (id: string | null) => void; allowNone?: boolean }) {
    const [value, setValue] = useState(initial);
    return (
      <ProjectSelectRef.current
        value={value}
        options={options}
        allowNone={allowNone}
        onChange={(id) => {
          onChange(id);
          setValue(id);
        }}
      />
    );
  }
  const ProjectSelectRef: { current: typeof import('../controls').ProjectSelect } = { current: null as never };
  beforeEach(async () => {
    ProjectSelectRef.current = (await import('../controls')).ProjectSelect;
  });

  it('shows "Uncategorized" for none or an unknown project, and offers it only when allowed', () => {
    render(<Harness initial="ghost" onChange={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Project: Uncategorized' }));
    expect(within(screen.getByRole('listbox', { name: 'Project' })).getAllByRole('option').map((o) => o.textContent)).toEqual(['Site', 'App']);
  });

  it('reports only a change, and the "Uncategorized" entry as none', () => {
    const onChange = vi.fn();
    render(<Harness initial="site" onChange={onChange} allowNone />);
    const open = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
    open('Project: Site');
    fireEvent.click(screen.getByRole('option', { name: 'Site' }));
    expect(screen.queryByRole('listbox')).toBeNull();
    open('Project: Site');
    fireEvent.click(screen.getByRole('option', { name: 'Uncategorized' }));
    expect(onChange.mock.calls).toEqual([[null]]);
    expect(screen.getByRole('button', { name: 'Project: Uncategorized' })).toBeTruthy();
  });

  it('Escape closes the list and gives focus back to its button', async () => {
    render(<Harness initial="site" onChange={vi.fn()} />);
    const button = screen.getByRole('button', { name: 'Project: Site' });
    fireEvent.click(button);
    await waitFor(() => expect(document.activeElement?.getAttribute('role')).toBe('option'));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(button));
  });
});
