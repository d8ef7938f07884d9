// The plan over one day lane of the Day and Week grids: planned tasks and calendar blocks as cards,
// a create drawn on the empty day, moves and resizes on the quarter hour, board tasks dropped onto
// the day. The pointer goes through planGesture; every write through the plan context.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type PointerEvent } from 'react';
import { TASK_DRAG_TYPE } from '../../tasks/boardRules';
import {
  DEFAULT_PLAN_MINUTES,
  layoutPlanItems,
  minuteAtY,
  minuteToIso,
  rangeBox,
  rangeFromDrag,
  resolvePlanOverlap,
  roundMinute,
  type MinuteRange,
  type TimeFrame,
} from '../planGeometry';
import type { PlanContextValue, PlanItem } from '../planContext';
import { projectTones, toneStyle } from '../projectTones';
import { cardProjectName, cardText, coverOf, fillPercent, rangeTimeText, type Cover } from './planCover';
import {
  PLANNED_ALREADY,
  cancel,
  createTravelled,
  move,
  press,
  release,
  sameInstant,
  type DragKind,
  type Gesture,
  type GestureContext,
  type GestureEffect,
  type GestureItem,
} from './planGesture';
import { PlanBlockCard } from './PlanBlockCard';
import './plan.css';

export const NEW_BLOCK = 'New block';
export const EMPTY_DAY_HINT = 'Drag down on the day to plan a block';

export interface PlanLayerProps {
  date: string;
  frame: TimeFrame;
  plan: PlanContextValue;
  covers: readonly Cover[];
  week: boolean;
  /** The plan is still being read: no empty-day hint yet. */
  loading?: boolean;
}

interface Pending {
  range: MinuteRange;
  startTime: string;
  endTime: string;
}

export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

type Rect = { left: number; top: number; width: number; height: number };
const rectOf = (element: Element): Rect => {
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
};

/** Pending ranges still ahead of the loaded items: gone items and confirmed ones drop out. */
export function livePending(pending: ReadonlyMap<string, Pending>, items: readonly PlanItem[]): Map<string, Pending> {
  const next = new Map<string, Pending>();
  for (const [id, entry] of pending) {
    const item = items.find((candidate) => candidate.id === id);
    if (!item) continue;
    if (sameInstant(item.startTime, entry.startTime) && sameInstant(item.endTime, entry.endTime)) continue;
    next.set(id, entry);
  }
  return next;
}

export function PlanLayer({ date, frame, plan, covers, week, loading = false }: PlanLayerProps) {
  const layerRef = useRef<HTMLDivElement>(null);
  const laid = useMemo(() => layoutPlanItems(plan.blocks, date, frame), [plan.blocks, date, frame]);
  const dayItems = useMemo(() => laid.map((entry) => entry.item), [laid]);

  const [pendingAll, setPending] = useState<Map<string, Pending>>(() => new Map());
  const pending = useMemo(() => livePending(pendingAll, dayItems), [pendingAll, dayItems]);
  useEffect(() => {
    // Forget what the reload confirmed or removed, so an old range never comes back.
    setPending((held) => (held.size === pending.size ? held : pending));
  }, [pending]);

  const [gesture, setGestureState] = useState<Gesture | null>(null);
  const gestureRef = useRef<Gesture | null>(null);
  const setGesture = useCallback((next: Gesture | null) => {
    gestureRef.current = next;
    setGestureState(next);
  }, []);
  const [creating, setCreating] = useState<MinuteRange | null>(null);

  const gestureItems = useMemo<GestureItem[]>(
    () =>
      laid.map(({ item, range }) => {
        const held = pending.get(item.id);
        return {
          id: item.id,
          range: held?.range ?? range,
          startTime: held?.startTime ?? item.startTime,
          endTime: held?.endTime ?? item.endTime,
          locked: !item.task,
        };
      }),
    [laid, pending],
  );
  const context: GestureContext = useMemo(() => ({ day: date, frame, items: gestureItems }), [date, frame, gestureItems]);
  const contextRef = useRef(context);
  contextRef.current = context;
  const planRef = useRef(plan);
  planRef.current = plan;

  // The day changed under a gesture: it no longer means anything.
  useEffect(() => () => setGesture(null), [date, frame, setGesture]);

  const yOf = (clientY: number) => clientY - (layerRef.current?.getBoundingClientRect().top ?? 0);

  const openEditor = useCallback(
    (itemId: string, element: Element | null, focusTitle: boolean) => {
      const anchor = element ? rectOf(element) : { left: 0, top: 0, width: 0, height: 0 };
      planRef.current.setEditor({ blockId: itemId, anchor, focusTitle, date });
    },
    [date],
  );

  const cardElement = (itemId: string): Element | null => {
    for (const element of layerRef.current?.querySelectorAll('[data-plan-id]') ?? []) {
      if (element.getAttribute('data-plan-id') === itemId) return element;
    }
    return null;
  };

  const startCreate = (range: MinuteRange) => {
    const current = planRef.current;
    setCreating(range);
    const box = rangeBox(range, frame);
    const layer = layerRef.current?.getBoundingClientRect();
    const anchor = layer ? { left: layer.left, top: layer.top + box.top, width: layer.width, height: box.height } : { left: 0, top: 0, width: 0, height: 0 };
    current
      .createAt(date, minuteToIso(date, range.startMinute), minuteToIso(date, range.endMinute))
      .then((id) => planRef.current.setEditor({ blockId: id, anchor, focusTitle: true, date }))
      .catch((error: unknown) => current.say(`The task could not be saved: ${errorText(error)}`))
      .finally(() => setCreating(null));
  };

  const commit = (itemId: string, range: MinuteRange, startIso: string, endIso: string) => {
    const current = planRef.current;
    const item = current.blocks.find((candidate) => candidate.id === itemId);
    if (!item) return;
    setPending((held) => new Map(held).set(itemId, { range, startTime: startIso, endTime: endIso }));
    current.moveTo(item, startIso, endIso).catch((error: unknown) => {
      // The card goes back to what is stored at once.
      setPending((held) => {
        const next = new Map(held);
        next.delete(itemId);
        return next;
      });
      current.say(`The block could not be moved: ${errorText(error)}`);
    });
  };

  const apply = (effect: GestureEffect | null) => {
    if (!effect) return;
    if (effect.type === 'say') planRef.current.say(effect.text);
    else if (effect.type === 'create') startCreate(effect.range);
    else if (effect.type === 'open') openEditor(effect.itemId, cardElement(effect.itemId), false);
    else commit(effect.itemId, effect.range, effect.startIso, effect.endIso);
  };

  const capture = (pointerId: number) => {
    try {
      layerRef.current?.setPointerCapture(pointerId);
    } catch {
      // A pointer that is already gone cannot be captured; its up or cancel still ends the gesture.
    }
  };

  const onLayerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || gestureRef.current || creating) return;
    capture(event.pointerId);
    setGesture(press(null, { pointerId: event.pointerId, y: yOf(event.clientY), button: event.button }, { on: 'layer' }));
  };

  const onCardPress = useCallback((event: PointerEvent<HTMLElement>, item: PlanItem, kind: DragKind) => {
    event.stopPropagation();
    if (event.button !== 0 || gestureRef.current) return;
    const target = contextRef.current.items.find((candidate) => candidate.id === item.id);
    if (!target) return;
    // Keeps the text from being selected while dragging.
    event.preventDefault();
    (event.currentTarget.closest('[data-plan-id]') as HTMLElement | null)?.focus({ preventScroll: true });
    try {
      layerRef.current?.setPointerCapture(event.pointerId);
    } catch {
      // See capture().
    }
    const top = layerRef.current?.getBoundingClientRect().top ?? 0;
    setGesture(press(null, { pointerId: event.pointerId, y: event.clientY - top, button: event.button }, { on: 'card', item: target, kind }));
  }, [setGesture]);

  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const held = gestureRef.current;
    if (!held) return;
    const next = move(held, { pointerId: event.pointerId, y: yOf(event.clientY) }, contextRef.current);
    if (next !== held) setGesture(next);
  };

  const onUp = (event: PointerEvent<HTMLDivElement>) => {
    const held = gestureRef.current;
    if (!held || held.pointerId !== event.pointerId) return;
    const ended = release(held, { pointerId: event.pointerId, y: yOf(event.clientY) }, contextRef.current);
    setGesture(ended.gesture);
    apply(ended.effect);
  };

  const onCancel = (event: PointerEvent<HTMLDivElement>) => {
    const held = gestureRef.current;
    if (held) setGesture(cancel(held, { pointerId: event.pointerId }));
  };

  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    if (!Array.from(event.dataTransfer.types).includes(TASK_DRAG_TYPE)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
  };

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    if (!Array.from(event.dataTransfer.types).includes(TASK_DRAG_TYPE)) return;
    const id = event.dataTransfer.getData(TASK_DRAG_TYPE);
    if (!id) return;
    event.preventDefault();
    const current = planRef.current;
    const minute = roundMinute(minuteAtY(yOf(event.clientY), frame));
    // A task dropped over its own slot is not in its own way.
    const others = contextRef.current.items.filter((item) => item.id !== id).map((item) => item.range);
    const range = resolvePlanOverlap('create', { startMinute: minute, endMinute: minute + DEFAULT_PLAN_MINUTES }, others);
    if (!range) {
      current.say(PLANNED_ALREADY);
      return;
    }
    current
      .dropTask(id, date, minuteToIso(date, range.startMinute), minuteToIso(date, range.endMinute))
      .catch((error: unknown) => current.say(`The task could not be planned: ${errorText(error)}`));
  };

  const onToggle = useCallback((item: PlanItem) => {
    const current = planRef.current;
    current.toggleDone(item).catch((error: unknown) => current.say(`The status could not be saved: ${errorText(error)}`));
  }, []);

  const onOpen = useCallback((item: PlanItem, element: HTMLElement) => openEditor(item.id, element, false), [openEditor]);

  const now = Date.now();
  const editing = plan.editor?.date === date ? plan.editor.blockId : null;
  const drag = gesture?.type === 'drag' && gesture.moved ? gesture : null;
  const draftRange = creating ?? (createTravelled(gesture) ? rangeFromDrag(gesture.fromY, gesture.toY, frame) : null);

  return (
    <div
      ref={layerRef}
      className={`plan-layer${week ? ' is-week' : ' is-day'}${gesture ? ' is-gesturing' : ''}`}
      onPointerDown={onLayerDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={onCancel}
      onLostPointerCapture={onCancel}
      onDragOver={onDragOver}
      onDrop={onDrop}
    >
      {laid.map(({ item, range: laidRange, lane, lanes, top, height }) => {
        const held = pending.get(item.id);
        const live = drag?.itemId === item.id ? drag.range : null;
        const range = live ?? held?.range ?? laidRange;
        const box = live || held ? rangeBox(range, frame) : { top, height };
        const project = plan.projectOf(item.projectId);
        const projectName = cardProjectName(project);
        const tone = projectName === 'Uncategorized' ? undefined : toneStyle(projectTones(project.color));
        const startMs = Date.parse(minuteToIso(date, range.startMinute));
        const endMs = Date.parse(minuteToIso(date, range.endMinute));
        const facts = coverOf({ startMs, endMs, projectId: item.projectId }, covers, now);
        const planned = range.endMinute - range.startMinute;
        const text = cardText({
          title: item.title,
          projectName,
          timeText: rangeTimeText(date, range, plan.timeFormat),
          plannedMinutes: planned,
          facts,
          checklist: item.tasks,
        });
        return (
          <PlanBlockCard
            key={item.id}
            item={item}
            place={{ box, lane, lanes }}
            week={week}
            tone={tone}
            projectName={projectName}
            text={text}
            facts={facts}
            fill={fillPercent(facts, planned)}
            active={Boolean(live) || editing === item.id}
            onPress={onCardPress}
            onOpen={onOpen}
            onToggle={onToggle}
          />
        );
      })}
      {draftRange && <PlanDraft range={draftRange} frame={frame} date={date} plan={plan} />}
      {!week && !loading && laid.length === 0 && !draftRange && (
        <p className="plan-hint" aria-hidden={gesture ? true : undefined}>
          {EMPTY_DAY_HINT}
        </p>
      )}
    </div>
  );
}

/** The "New block" draft: a create being drawn or saved. */
export function PlanDraft({ range, frame, date, plan }: { range: MinuteRange; frame: TimeFrame; date: string; plan: PlanContextValue }) {
  const box = rangeBox(range, frame);
  const time = rangeTimeText(date, range, plan.timeFormat);
  return (
    <div className="plan-card plan-draft is-neutral" style={{ top: box.top, height: box.height }}>
      <span className="plan-card-title">{NEW_BLOCK}</span>
      <span className="plan-card-status">{time}</span>
    </div>
  );
}
