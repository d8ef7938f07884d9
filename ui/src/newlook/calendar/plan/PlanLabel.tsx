// The Day view's lane heading: the day's planned and tracked totals and "Add a block", which plans
// the next free hour (or the frame's last hour on a full day) and opens the editor on it.
import { useRef, useState } from 'react';
import { ListTodo, Plus } from 'lucide-react';
import { minutesSinceDayStart } from '../../../services/dateKeys';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { Tooltip } from '../../kit/Tooltip';
import { findFreeSlot, minuteToIso, plannedMinutesOfDay, type TimeFrame } from '../planGeometry';
import type { PlanContextValue } from '../planContext';
import { errorText } from './PlanLayer';

export const ADD_A_BLOCK = 'Add a block';

/** "<h>h <m>m planned" (or "Drag to plan"), then the tracked minutes when there are any. */
export function planLabelLine(plannedMinutes: number, trackedMinutes: number): string {
  const parts = [plannedMinutes > 0 ? `${formatMinutesShort(plannedMinutes)} planned` : 'Drag to plan'];
  if (Math.round(trackedMinutes) > 0) parts.push(`${formatMinutesShort(trackedMinutes)} tracked`);
  return parts.join(' · ');
}

export interface PlanLabelProps {
  date: string;
  today: string;
  frame: TimeFrame;
  plan: PlanContextValue;
  trackedMinutes: number;
}

export function PlanLabel({ date, today, frame, plan, trackedMinutes }: PlanLabelProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [adding, setAdding] = useState(false);
  const add = async () => {
    if (adding) return;
    const now = date === today ? minutesSinceDayStart(Date.now(), date) : null;
    // On a full day this overlaps the last hour: the person asked for a block, so they get one.
    const slot = findFreeSlot(plan.blocks, date, frame, now);
    setAdding(true);
    try {
      const id = await plan.createAt(date, minuteToIso(date, slot.startMinute), minuteToIso(date, slot.endMinute));
      const rect = ref.current?.getBoundingClientRect();
      plan.setEditor({
        blockId: id,
        anchor: rect ? { left: rect.left, top: rect.top, width: rect.width, height: rect.height } : { left: 0, top: 0, width: 0, height: 0 },
        focusTitle: true,
        date,
      });
    } catch (error) {
      plan.say(`The task could not be saved: ${errorText(error)}`);
    } finally {
      setAdding(false);
    }
  };
  return (
    <div ref={ref} className="plan-label">
      <ListTodo size={16} aria-hidden="true" className="plan-label-icon" />
      <div className="plan-label-text">
        <span className="plan-label-title">Your day</span>
        <span className="plan-label-line">{planLabelLine(plannedMinutesOfDay(plan.blocks, date), trackedMinutes)}</span>
      </div>
      <Tooltip text={ADD_A_BLOCK}>
        <button type="button" className="plan-add" aria-label={ADD_A_BLOCK} disabled={adding} onClick={() => void add()}>
          <Plus size={15} aria-hidden="true" />
          {ADD_A_BLOCK}
        </button>
      </Tooltip>
    </div>
  );
}
