import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import type { PlanTask } from '../../../services/localDb/plan';
import type { Project } from '../../../services/localDb/projects';
import { planItemsOf } from '../calendarModel';
import { minuteToIso } from '../planGeometry';
import { PlanContext, type PlanContextValue, type PlanEditorTarget, type PlanItem } from '../planContext';
import { UNASSIGNED_PLAN_PROJECT } from '../usePlanContextValue';
import { PlanEditor } from './PlanEditor';

process.env.TZ = 'UTC';
const DAY = '2026-05-07';
const iso = (minute: number) => minuteToIso(DAY, minute);
const project = (id: string, name: string, status = 'active'): Project => ({
  id, user_id: 'u', name, color: '#809de0', billing_method: 'none', status, created_at: '', updated_at: '', synced: 0, sync_version: 1,
});
const BRAND = project('brand', 'Brand');
const AUDIT = project('audit', 'Audit');
const OLD = project('old', 'Old work', 'archived');
const task = (id: string, title: string, from: number, to: number, over: Partial<PlanTask> = {}): PlanTask => ({
  id, projectId: 'brand', title, doneAt: null, estimateMinutes: 30, createdAt: '', updatedAt: '', plannedDate: DAY,
  startTime: iso(from), endTime: iso(to), status: 'todo', position: 0, ...over,
});

let host: FakeHost;
let fail: Set<string>;
beforeEach(() => {
  host = new FakeHost('dashboard');
  fail = new Set();
  for (const name of ['update_task_local', 'schedule_task_local', 'delete_task_local']) {
    host.commands.set(name, (args) => {
      if (fail.has(name)) throw new Error('disk I/O error');
      return name === 'delete_task_local' ? true : { id: args.id, user_id: 'u', title: args.title ?? 'x', status: args.status ?? 'todo' };
    });
  }
});
afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
});

const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
const calls = (name: string) => host.invoked(name).map((message) => message.args as Record<string, unknown>);

interface Setup {
  tasks?: PlanTask[];
  items?: PlanItem[];
  target?: Partial<PlanEditorTarget>;
  moveTo?: PlanContextValue['moveTo'];
}

function mount({ tasks = [task('t1', 'Brief', 600, 660), task('t2', 'Review', 690, 750)], items, target = {}, moveTo = vi.fn(async () => undefined) }: Setup = {}) {
  const say = vi.fn();
  const refresh = vi.fn();
  const setEditorSpy = vi.fn();
  let setBlocks: (items: PlanItem[]) => void = () => undefined;
  function Harness() {
    const [editor, setEditor] = useState<PlanEditorTarget | null>({ blockId: 't1', anchor: { left: 10, top: 10, width: 100, height: 40 }, focusTitle: false, date: DAY, ...target });
    const [blocks, setState] = useState<PlanItem[]>(items ?? planItemsOf([], tasks));
    setBlocks = setState;
    const value: PlanContextValue = {
      blocks,
      projects: [BRAND, AUDIT],
      projectOf: (id) => [BRAND, AUDIT, OLD].find((p) => p.id === id) ?? UNASSIGNED_PLAN_PROJECT,
      defaultProjectId: 'brand',
      timeFormat: '24h',
      refresh,
      say,
      editor,
      setEditor: (next) => {
        setEditorSpy(next);
        setEditor(next);
      },
      createAt: vi.fn(),
      moveTo,
      toggleDone: vi.fn(),
      dropTask: vi.fn(),
    };
    return (
      <PlanContext.Provider value={value}>
        <button type="button">outside</button>
        <div className="cal-lane" data-day={DAY}>
          <div data-plan-id="t2" role="button" aria-label="Review card" />
        </div>
        <PlanEditor />
      </PlanContext.Provider>
    );
  }
  render(<Harness />);
  return { say, refresh, setEditorSpy, moveTo, setBlocks: (next: PlanItem[]) => act(() => setBlocks(next)) };
}

const dialog = () => screen.queryByRole('dialog', { name: /^Edit / });
const title = () => screen.getByRole('textbox', { name: 'Task' });
const rename = async (text: string) => {
  fireEvent.change(title(), { target: { value: text } });
  fireEvent.blur(title());
  await settle();
};

describe('PlanEditor', () => {
  it('is a 344 px dialog labelled by the task, with every control', () => {
    mount();
    const panel = dialog()!;
    expect(panel.getAttribute('aria-label')).toBe('Edit Brief');
    expect(panel.style.width).toBe('344px');
    expect(title().getAttribute('placeholder')).toBe('What is the task?');
    expect(title().getAttribute('maxLength')).toBe('200');
    expect(screen.getByRole('button', { name: 'Project: Brand' })).toBeTruthy();
    expect(screen.getAllByRole('radio').map((radio) => radio.textContent)).toEqual(['To do', 'Doing', 'Done']);
    expect(screen.getByRole('slider', { name: 'Starts' }).getAttribute('aria-valuetext')).toBe('10:00');
    expect(screen.getByRole('button', { name: 'Delete task' })).toBeTruthy();
  });

  it.each([
    {
      control: 'title',
      act: () => rename('  Write the brief '),
      command: 'update_task_local',
      args: { id: 't1', title: 'Write the brief', projectId: 'brand', done: false, estimateMinutes: 30 },
      failure: 'The name could not be saved: disk I/O error',
    },
    {
      control: 'project',
      act: async () => {
        fireEvent.click(screen.getByRole('button', { name: 'Project: Brand' }));
        fireEvent.click(screen.getByRole('option', { name: /Audit/ }));
        await settle();
      },
      command: 'update_task_local',
      args: { id: 't1', title: 'Brief', projectId: 'audit', done: false, estimateMinutes: 30 },
      failure: 'The project could not be saved: disk I/O error',
    },
    {
      control: 'status',
      act: async () => {
        fireEvent.click(screen.getByRole('radio', { name: 'Doing' }));
        await settle();
      },
      command: 'schedule_task_local',
      args: { id: 't1', plannedDate: DAY, startTime: iso(600), endTime: iso(660), status: 'doing' },
      failure: 'The status could not be saved: disk I/O error',
    },
    {
      control: 'delete',
      act: async () => {
        fireEvent.click(screen.getByRole('button', { name: 'Delete task' }));
        await settle();
      },
      command: 'delete_task_local',
      args: { id: 't1' },
      failure: 'The task could not be deleted: disk I/O error',
    },
  ])('the $control control makes its call, and says its label with the error when it fails', async ({ act: change, command, args, failure }) => {
    const first = mount();
    await change();
    expect(calls(command)).toEqual([args]);
    expect(first.refresh).toHaveBeenCalled();
    expect(first.say).not.toHaveBeenCalledWith(expect.stringContaining('could not'));
    if (command === 'delete_task_local') expect(first.say).toHaveBeenCalledWith('Task deleted');
    cleanup();

    fail.add(command);
    const second = mount();
    second.refresh.mockClear();
    await change();
    expect(second.say).toHaveBeenCalledExactlyOnceWith(failure);
    expect(second.refresh).not.toHaveBeenCalled();
  });

  it.each(['Brief', '   ', ''])('renaming to %j makes no call and shows the title again', async (text) => {
    mount();
    await rename(text);
    expect(calls('update_task_local')).toEqual([]);
    expect((title() as HTMLInputElement).value).toBe('Brief');
  });

  it('offers an archived project the task already has', () => {
    mount({ tasks: [task('t1', 'Brief', 600, 660, { projectId: 'old' })] });
    fireEvent.click(screen.getByRole('button', { name: 'Project: Old work' }));
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Brand', 'Audit', 'Old work']);
  });

  it('moves on the time bar with the day and status kept, and says its label when the write fails', async () => {
    const moveTo = vi.fn(async () => undefined);
    const { say } = mount({ moveTo });
    fireEvent.keyDown(screen.getByRole('slider', { name: 'Starts' }), { key: 'ArrowLeft' });
    await settle();
    expect(moveTo).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ id: 't1' }), iso(585), iso(660));
    moveTo.mockRejectedValueOnce('Task slot refused');
    fireEvent.keyDown(screen.getByRole('slider', { name: 'Starts' }), { key: 'ArrowLeft' });
    await settle();
    expect(say).toHaveBeenCalledExactlyOnceWith('The time could not be saved: Task slot refused');
  });

  it('stops a resize at the next task, moves to the nearest gap, and refuses a move with no gap', async () => {
    const moveTo = vi.fn(async () => undefined);
    const { say } = mount({ moveTo, tasks: [task('t1', 'Brief', 600, 660), task('t2', 'Review', 690, 750)] });
    // The end handle pushed an hour into Review stops at its start.
    fireEvent.keyDown(screen.getByRole('slider', { name: 'Ends' }), { key: 'ArrowRight', shiftKey: true });
    await settle();
    expect(moveTo).toHaveBeenLastCalledWith(expect.anything(), iso(600), iso(690));

    // The window is 07:00-13:00 over 360 px: a pixel a minute.
    const track = document.querySelector('.nl-timebar-track') as HTMLElement;
    vi.spyOn(track, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, right: 360, bottom: 22, width: 360, height: 22, x: 0, y: 0, toJSON: () => ({}) });
    const drag = (from: number, to: number) => {
      const fill = document.querySelector('.nl-timebar-fill') as HTMLElement;
      fireEvent.pointerDown(fill, { button: 0, pointerId: 1, clientX: from });
      fireEvent.pointerMove(track, { pointerId: 1, clientX: to });
      fireEvent.pointerUp(track, { pointerId: 1, clientX: to });
    };
    // To 11:40, onto Review (11:30-12:30): the gap after it is nearer than the one before.
    drag(200, 300);
    await settle();
    expect(moveTo).toHaveBeenLastCalledWith(expect.anything(), iso(750), iso(810));
    expect(say).not.toHaveBeenCalled();
    cleanup();

    // No hour left on the day around Brief: the only gaps are on other days, so the move is refused.
    const blocked = vi.fn(async () => undefined);
    const second = mount({ moveTo: blocked, tasks: [task('t1', 'Brief', 600, 660), task('t2', 'Review', 0, 1300), task('t3', 'Late', 1320, 1440)] });
    const track2 = document.querySelector('.nl-timebar-track') as HTMLElement;
    vi.spyOn(track2, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, right: 360, bottom: 22, width: 360, height: 22, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(document.querySelector('.nl-timebar-fill')!, { button: 0, pointerId: 1, clientX: 200 });
    fireEvent.pointerMove(track2, { pointerId: 1, clientX: 230 });
    fireEvent.pointerUp(track2, { pointerId: 1, clientX: 230 });
    await settle();
    expect(second.say).toHaveBeenCalledExactlyOnceWith('That time is already planned');
    expect(blocked).not.toHaveBeenCalled();
  });

  it('closes on an outside press, on Escape and on Close, but a press on another plan card keeps it', () => {
    const { setEditorSpy } = mount();
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Review card' }));
    expect(setEditorSpy).not.toHaveBeenCalled();
    fireEvent.pointerDown(title());
    expect(setEditorSpy).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(setEditorSpy).toHaveBeenLastCalledWith(null);
    expect(dialog()).toBeNull();
  });

  it.each([
    ['an outside press', () => fireEvent.pointerDown(screen.getByRole('button', { name: 'outside' }))],
    ['Close', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
  ])('closes on %s', (_, close) => {
    const { setEditorSpy } = mount();
    close();
    expect(setEditorSpy).toHaveBeenLastCalledWith(null);
    expect(dialog()).toBeNull();
  });

  it('shows nothing once its item stops being planned', async () => {
    const { setBlocks } = mount();
    expect(dialog()).not.toBeNull();
    await setBlocks(planItemsOf([], [task('t2', 'Review', 690, 750)]));
    expect(dialog()).toBeNull();
  });

  it('focuses and selects the title when asked', async () => {
    mount({ target: { focusTitle: true } });
    await act(async () => void (await new Promise((resolve) => requestAnimationFrame(() => resolve(null)))));
    const field = title() as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 5]);
  });

  it('shows a calendar item read-only with where it comes from', () => {
    const feed: PlanItem = {
      id: 'cal', projectId: 'brand', title: '', startTime: iso(960), endTime: iso(990), createdAt: '', updatedAt: '', source: 'calendar',
      feedId: null, externalId: null, tasks: [], task: null,
    };
    mount({ items: [feed], target: { blockId: 'cal' } });
    expect(dialog()!.textContent).toContain('Calendar event');
    expect(dialog()!.textContent).toContain('16:00–16:30, from your calendar. It changes there.');
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('slider')).toBeNull();
  });
});
