import { act, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PlanTask } from '../../../services/localDb/plan';
import type { Project } from '../../../services/localDb/projects';
import { planItemsOf } from '../calendarModel';
import { minuteToIso, type TimeFrame } from '../planGeometry';
import type { PlanContextValue, PlanItem } from '../planContext';
import { UNASSIGNED_PLAN_PROJECT } from '../usePlanContextValue';
import { EMPTY_DAY_HINT, PlanLayer } from './PlanLayer';
import { PlanLabel } from './PlanLabel';

process.env.TZ = 'UTC';
const DAY = '2026-05-07';
const FRAME: TimeFrame = { startHour: 9, endHour: 18, span: 540, height: 608 };
const PPM = FRAME.height / FRAME.span;
const yAt = (minute: number) => (minute - 540) * PPM;
const iso = (minute: number) => minuteToIso(DAY, minute);
const BRAND: Project = { id: 'brand', user_id: 'u', name: 'Brand', color: '#e9a45a', billing_method: 'none', status: 'active', created_at: '', updated_at: '', synced: 0, sync_version: 1 };
const task = (id: string, title: string, from: number, to: number): PlanTask => ({
  id, projectId: 'brand', title, doneAt: null, estimateMinutes: null, createdAt: '', updatedAt: '', plannedDate: DAY,
  startTime: iso(from), endTime: iso(to), status: 'todo', position: 0,
});

function planOf(blocks: PlanItem[], over: Partial<PlanContextValue> = {}): PlanContextValue {
  return {
    blocks,
    projects: [BRAND],
    projectOf: (id) => (id === 'brand' ? BRAND : UNASSIGNED_PLAN_PROJECT),
    defaultProjectId: 'brand',
    timeFormat: '24h',
    refresh: vi.fn(),
    say: vi.fn(),
    editor: null,
    setEditor: vi.fn(),
    createAt: vi.fn(async () => 'new-1'),
    moveTo: vi.fn(async () => undefined),
    toggleDone: vi.fn(async () => undefined),
    dropTask: vi.fn(async () => undefined),
    ...over,
  };
}

const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
const cardName = (title: string) => screen.getByRole('button', { name: new RegExp(`^${title}, `) }).getAttribute('aria-label');
const layer = () => document.querySelector('.plan-layer') as HTMLElement;

function dragCard(title: string, fromY: number, toY: number) {
  const card = screen.getByRole('button', { name: new RegExp(`^${title}, `) });
  fireEvent.pointerDown(card, { button: 0, pointerId: 1, clientY: fromY });
  fireEvent.pointerMove(layer(), { pointerId: 1, clientY: (fromY + toY) / 2 });
  fireEvent.pointerMove(layer(), { pointerId: 1, clientY: toY });
  fireEvent.pointerUp(layer(), { pointerId: 1, clientY: toY });
}

afterEach(() => vi.restoreAllMocks());

describe('PlanLayer', () => {
  it('holds a moved card at its new time until the reload confirms it', async () => {
    const tasks = [task('t1', 'Brief', 600, 660)];
    const plan = planOf(planItemsOf([], tasks));
    const view = render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    dragCard('Brief', yAt(630), yAt(630) + 34);
    await settle();
    expect(plan.moveTo).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ id: 't1' }), iso(630), iso(690));
    expect(cardName('Brief')).toContain('10:30–11:30');
    // A reload with the old times (one that raced the write) keeps the pending range.
    view.rerender(<PlanLayer date={DAY} frame={FRAME} plan={{ ...plan, blocks: planItemsOf([], [task('t1', 'Brief', 600, 660)]) }} covers={[]} week={false} />);
    expect(cardName('Brief')).toContain('10:30–11:30');
    // The confirming reload drops it; a later stored change is drawn as stored.
    view.rerender(<PlanLayer date={DAY} frame={FRAME} plan={{ ...plan, blocks: planItemsOf([], [task('t1', 'Brief', 630, 690)]) }} covers={[]} week={false} />);
    await settle();
    view.rerender(<PlanLayer date={DAY} frame={FRAME} plan={{ ...plan, blocks: planItemsOf([], [task('t1', 'Brief', 780, 840)]) }} covers={[]} week={false} />);
    expect(cardName('Brief')).toContain('13:00–14:00');
  });

  it('snaps a card back at once when its move fails, and says why', async () => {
    const plan = planOf(planItemsOf([], [task('t1', 'Brief', 600, 660)]), { moveTo: vi.fn(async () => Promise.reject('Task slot refused')) });
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    dragCard('Brief', yAt(630), yAt(630) + 70);
    await settle();
    expect(plan.say).toHaveBeenCalledExactlyOnceWith('The block could not be moved: Task slot refused');
    expect(cardName('Brief')).toContain('10:00–11:00');
    expect(plan.refresh).not.toHaveBeenCalled();
  });

  it('writes nothing when the pointer is cancelled mid-drag', async () => {
    const plan = planOf(planItemsOf([], [task('t1', 'Brief', 600, 660)]));
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    const card = screen.getByRole('button', { name: /^Brief, / });
    fireEvent.pointerDown(card, { button: 0, pointerId: 3, clientY: yAt(630) });
    fireEvent.pointerMove(layer(), { pointerId: 3, clientY: yAt(700) });
    expect(cardName('Brief')).toContain('11:15–12:15');
    fireEvent.pointerCancel(layer(), { pointerId: 3, clientY: yAt(700) });
    fireEvent.pointerUp(layer(), { pointerId: 3, clientY: yAt(700) });
    await settle();
    expect(plan.moveTo).not.toHaveBeenCalled();
    expect(plan.setEditor).not.toHaveBeenCalled();
    expect(cardName('Brief')).toContain('10:00–11:00');
  });

  it('creates from a drag on the empty day, draws the draft meanwhile, and opens the editor with the title focused', async () => {
    let finish: (id: string) => void = () => undefined;
    const plan = planOf([], { createAt: vi.fn(() => new Promise<string>((resolve) => (finish = resolve))) });
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    expect(screen.getByText(EMPTY_DAY_HINT)).toBeTruthy();
    fireEvent.pointerDown(layer(), { button: 0, pointerId: 1, clientY: yAt(605) });
    fireEvent.pointerMove(layer(), { pointerId: 1, clientY: yAt(640) });
    expect(screen.getByText('New block')).toBeTruthy();
    expect(screen.getByText('10:00–10:45')).toBeTruthy();
    fireEvent.pointerUp(layer(), { pointerId: 1, clientY: yAt(680) });
    expect(plan.createAt).toHaveBeenCalledExactlyOnceWith(DAY, iso(600), iso(690));
    // Drawn while it is being saved.
    expect(screen.getByText('10:00–11:30')).toBeTruthy();
    await act(async () => finish('new-1'));
    expect(plan.setEditor).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ blockId: 'new-1', focusTitle: true, date: DAY }));
    expect(screen.queryByText('New block')).toBeNull();
  });

  it.each([
    { name: 'a create over a planned time', over: {}, text: 'That time is already planned' },
    { name: 'a failed create', over: { createAt: vi.fn(async () => Promise.reject(new Error('disk I/O error'))) }, text: 'The task could not be saved: disk I/O error' },
  ])('says so for $name', async ({ over, text }) => {
    const plan = planOf(planItemsOf([], [task('t1', 'Brief', 600, 660), task('t2', 'Review', 660, 720)]), over);
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    const y = over.createAt ? yAt(780) : yAt(620);
    fireEvent.pointerDown(layer(), { button: 0, pointerId: 1, clientY: y });
    fireEvent.pointerUp(layer(), { pointerId: 1, clientY: y + 1 });
    await settle();
    expect(plan.say).toHaveBeenCalledExactlyOnceWith(text);
    expect(plan.setEditor).not.toHaveBeenCalled();
  });

  it('plans a dropped board task at the drop point and leaves other drops to the platform', async () => {
    const plan = planOf(planItemsOf([], [task('t1', 'Brief', 600, 660)]));
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week={false} />);
    const drop = (data: Record<string, string>, y: number) => {
      const dataTransfer = { types: Object.keys(data), getData: (type: string) => data[type] ?? '', dropEffect: 'none' };
      // jsdom's drag events carry no pointer position: it is set on the event itself.
      const fire = (make: typeof createEvent.drop) => {
        const event = make(layer(), { dataTransfer });
        Object.defineProperty(event, 'clientY', { value: y });
        return fireEvent(layer(), event);
      };
      const over = fire(createEvent.dragOver);
      const dropped = fire(createEvent.drop);
      return { accepted: !over, dropped: !dropped, effect: dataTransfer.dropEffect };
    };
    expect(drop({ 'text/plain': 'board-1' }, yAt(800))).toEqual({ accepted: false, dropped: false, effect: 'none' });
    expect(drop({ 'application/x-zendaro-task': '' }, yAt(800))).toEqual({ accepted: true, dropped: false, effect: 'move' });
    expect(plan.dropTask).not.toHaveBeenCalled();
    expect(drop({ 'application/x-zendaro-task': 'board-1' }, yAt(967))).toMatchObject({ accepted: true, dropped: true });
    expect(plan.dropTask).toHaveBeenCalledExactlyOnceWith('board-1', DAY, iso(960), iso(1020));
    // Onto Brief: the free part after it.
    drop({ 'application/x-zendaro-task': 'board-2' }, yAt(630));
    expect(plan.dropTask).toHaveBeenLastCalledWith('board-2', DAY, iso(660), iso(690));
    // The task dropped onto its own slot is not in its own way.
    drop({ 'application/x-zendaro-task': 't1' }, yAt(615));
    expect(plan.dropTask).toHaveBeenLastCalledWith('t1', DAY, iso(615), iso(675));
  });

  it('ticks a task from its checkbox without starting a drag, and opens the editor from the keyboard', async () => {
    const plan = planOf(planItemsOf([], [task('t1', 'Brief', 600, 660)]));
    render(<PlanLayer date={DAY} frame={FRAME} plan={plan} covers={[]} week />);
    const box = screen.getByRole('checkbox', { name: 'Finish Brief' });
    fireEvent.pointerDown(box, { button: 0, pointerId: 1, clientY: yAt(610) });
    fireEvent.pointerUp(layer(), { pointerId: 1, clientY: yAt(610) });
    fireEvent.click(box);
    await settle();
    expect(plan.toggleDone).toHaveBeenCalledOnce();
    expect(plan.setEditor).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole('button', { name: /^Brief, / }), { key: 'Enter' });
    expect(plan.setEditor).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ blockId: 't1', focusTitle: false }));
    // No empty-day hint in Week view, and none once something is planned.
    expect(screen.queryByText(EMPTY_DAY_HINT)).toBeNull();
  });
});

describe('PlanLabel', () => {
  it.each([
    { tasks: [], tracked: 0, line: 'Drag to plan' },
    { tasks: [task('t1', 'A', 600, 645)], tracked: 0, line: '45m planned' },
    { tasks: [task('t1', 'A', 600, 720)], tracked: 95, line: '2h planned · 1h 35m tracked' },
    { tasks: [task('t1', 'A', 600, 690)], tracked: 0.2, line: '1h 30m planned' },
  ])('reads "$line"', ({ tasks, tracked, line }) => {
    render(<PlanLabel date={DAY} today={DAY} frame={FRAME} plan={planOf(planItemsOf([], tasks))} trackedMinutes={tracked} />);
    expect(screen.getByText('Your day')).toBeTruthy();
    expect(screen.getByText(line)).toBeTruthy();
  });

  it('adds a block in the frame\'s last hour of a full day, overlapping, and opens the editor on it', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(Date.parse(iso(600)));
    const full = [task('t1', 'A', 540, 1080)];
    const plan = planOf(planItemsOf([], full));
    render(<PlanLabel date={DAY} today={DAY} frame={FRAME} plan={plan} trackedMinutes={0} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add a block' }));
    await settle();
    expect(plan.createAt).toHaveBeenCalledExactlyOnceWith(DAY, iso(1020), iso(1080));
    expect(plan.setEditor).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ blockId: 'new-1', focusTitle: true }));
  });
});
