// "Your plan": a side panel with a fixed sample plan, the same for every user, to show where plans
// are going. Its ticks live only in the panel and are gone when it closes.
import { useState } from 'react';
import { X } from 'lucide-react';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { Tooltip } from '../../kit/Tooltip';
import { dayMonth } from '../grid/sessionCards';

const SAMPLE_COLORS = ['#e9a45a', '#809de0'] as const;

export const SAMPLE_TASKS = [
  { title: 'Refine the dashboard', project: 'Zendaro', planned: 90, actual: 117, color: SAMPLE_COLORS[0] },
  { title: 'Review website direction', project: 'Studio website', planned: 60, actual: 78, color: SAMPLE_COLORS[1] },
  { title: 'Build the core components', project: 'Zendaro', planned: 90, actual: 90, color: SAMPLE_COLORS[0] },
] as const;

export const PREVIEW_TIP = 'A design preview with sample tasks. Plans arrive with V3.8.';

export function TodayPlanPreview({ date, today, onClose }: { date: string; today: string; onClose: () => void }) {
  const [ticked, setTicked] = useState<boolean[]>(() => SAMPLE_TASKS.map((_, i) => i === 0));
  const isToday = date === today;
  const done = ticked.filter(Boolean).length;
  const planned = SAMPLE_TASKS.reduce((sum, task) => sum + task.planned, 0);
  const actual = SAMPLE_TASKS.reduce((sum, task) => sum + task.actual, 0);
  return (
    <aside className="cal-plan" aria-label="Today plan">
      <header className="cal-plan-head">
        <span className="cal-plan-eyebrow">YOUR PLAN</span>
        <Tooltip text={PREVIEW_TIP}>
          <span className="cal-plan-tag" tabIndex={0}>
            Preview
          </span>
        </Tooltip>
        <button type="button" className="cal-plan-close" aria-label="Hide Today plan" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      {isToday ? (
        <>
          <h2 className="cal-plan-title">A little direction.</h2>
          <p className="cal-plan-intro">Three things to move forward. Your time finds its way here.</p>
          <ul className="cal-plan-tasks">
            {SAMPLE_TASKS.map((task, i) => (
              <li key={task.title} className={ticked[i] ? 'is-done' : ''}>
                <label className="cal-plan-task">
                  <input
                    type="checkbox"
                    checked={ticked[i]}
                    onChange={() => setTicked((now) => now.map((value, j) => (j === i ? !value : value)))}
                  />
                  <span className="cal-plan-task-title">{task.title}</span>
                </label>
                <span className="cal-plan-task-project">
                  <span className="cal-plan-dot" style={{ background: task.color }} aria-hidden="true" />
                  {task.project}
                </span>
                <span className="cal-plan-task-minutes">
                  <span>{formatMinutesShort(task.planned)} planned</span>
                  <span>{formatMinutesShort(task.actual)} actual</span>
                </span>
              </li>
            ))}
          </ul>
          <div className="cal-plan-progress">
            <div className="cal-plan-progress-line">
              <span>{done} of 3 complete</span>
              <span>{formatMinutesShort(planned)} planned</span>
            </div>
            <div className="cal-plan-bar" aria-hidden="true">
              <span style={{ width: `${(done / 3) * 100}%` }} />
            </div>
          </div>
          <section className="cal-plan-sofar">
            <h3>These tasks, so far</h3>
            <p className="cal-plan-sofar-figure">
              {formatMinutesShort(actual)} of {formatMinutesShort(planned)} planned
            </p>
            <p>{formatMinutesShort(actual - planned)} beyond the estimate. The plan adapts to your day.</p>
          </section>
          <footer className="cal-plan-foot">
            <span>Planning concept · sample tasks</span>
            <span>Tracking works with or without a plan.</span>
          </footer>
        </>
      ) : (
        <>
          <h2 className="cal-plan-title">{dayMonth(date)}</h2>
          <p className="cal-plan-intro">No sample plan for this day.</p>
          <p className="cal-plan-intro">Switch to Today to explore a plan alongside tracked time.</p>
        </>
      )}
    </aside>
  );
}
