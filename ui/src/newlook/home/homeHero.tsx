// The hero (the live total, every tick) and today's breakdown (whole minutes only).
import { useEffect, useRef, useState } from 'react';
import { Activity, Coffee, Moon, Target } from 'lucide-react';
import { useReducedMotion } from '../../onboarding/useReducedMotion';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { CountUp, MetricsRow, type MetricItem } from '../kit/controls';
import { clockStore, sessionStore, useLiveStore } from '../data/liveStores';
import { dailySeries, formatMinutesShort, type Range } from '../data/rangeAggregates';
import { focusSessionCounts, goalText, timeLeftText, totalParts, trendPoints, useLiveTotals, useProjectSlices } from './homeModel';

const COUNT_MS = 700;

/** 0 → 1 once, over the count-up's length, when `ready` first holds; 1 at once with reduced motion. */
function useCountRatio(ready: boolean): number {
  const reduced = useReducedMotion();
  const [ratio, setRatio] = useState(reduced ? 1 : 0);
  const ran = useRef(false);
  const full = useRef(ratio === 1);
  useEffect(() => {
    if (!ready || ran.current) return;
    ran.current = true;
    // An update, even to the same value, would cost the hero one more render.
    if (reduced) {
      if (!full.current) setRatio(1);
      full.current = true;
      return;
    }
    const started = performance.now();
    let frame = 0;
    const step = (at: number) => {
      const t = Math.min(1, (at - started) / COUNT_MS);
      setRatio(1 - (1 - t) ** 3);
      full.current = t >= 1;
      if (t < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [ready, reduced]);
  return ratio;
}

const two = (n: number) => String(n).padStart(2, '0');

export function HomeHero({ onProjects, ready = true }: { onProjects: () => void; ready?: boolean }) {
  const tracking = useLiveStore(sessionStore, (s) => s.tracking);
  const onBreak = useLiveStore(sessionStore, (s) => s.onBreak);
  const goalSeconds = useLiveStore(sessionStore, (s) => s.goalSeconds);
  const totalSeconds = useLiveStore(clockStore, (s) => s.totalSeconds);
  const goalPct = useLiveStore(clockStore, (s) => s.goalPct);
  const { count } = useProjectSlices();
  const ratio = useCountRatio(ready);
  const parts = totalParts(totalSeconds);
  const counting = ratio < 1;
  const hours = counting ? Math.round(parts.hours * ratio) : parts.hours;
  const minutes = counting ? Math.round(parts.minutes * ratio) : parts.minutes;
  const pct = Math.max(0, Math.min(100, Number.isFinite(goalPct) ? goalPct : 0));
  const shownPct = counting ? Math.round(pct * ratio) : pct;
  const status = onBreak ? 'On a break' : tracking ? 'Tracking' : 'Not tracking';
  return (
    <section className="hm-hero" aria-label="Daily tracking summary">
      <div className="hm-hero-total">
        <p className="hm-eyebrow">
          Total tracked <span className={`hm-status${tracking ? ' is-on' : ''}${onBreak ? ' is-break' : ''}`}>{status}</span>
        </p>
        <p className="hm-total" data-testid="home-total">
          {hours}h {minutes}m <span className="hm-seconds">{two(parts.seconds)}s</span>
        </p>
        <button type="button" className="hm-chip" onClick={onProjects}>
          {count === 0 ? 'Your projects' : `${count} active ${count === 1 ? 'project' : 'projects'}`}
        </button>
      </div>
      <div className="hm-hero-goal">
        <p className="hm-eyebrow">Daily goal</p>
        <p className="hm-goal-left">{timeLeftText(goalSeconds, totalSeconds)}</p>
        <p className="hm-goal-pct">
          <strong>{shownPct}%</strong> of {goalText(goalSeconds)}
        </p>
        <div className="hm-bar" role="progressbar" aria-label="Daily goal" aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct}>
          <span style={{ width: `${shownPct}%` }} />
        </div>
      </div>
    </section>
  );
}

const shareCaption = (part: number, total: number) => (total > 0 ? `${Math.round((part / total) * 100)}% of tracked time` : 'Nothing tracked yet');

export function HomeBreakdown({ weekRecords, todayRecords, range }: { weekRecords: readonly SessionRecord[]; todayRecords: readonly SessionRecord[]; range: Range }) {
  const totals = useLiveTotals();
  const series = dailySeries(weekRecords, range);
  const trend = (pick: (row: (typeof series)[number]) => number) => trendPoints(series.map(pick));
  const focus = focusSessionCounts(todayRecords);
  const focusCaption =
    focus.blockMinutes > 0 ? `${formatMinutesShort(focus.blockMinutes)} in focus blocks` : focus.count > 0 ? 'No full focus block yet' : 'None yet today';
  const minutes = (value: number) => <CountUp value={value} format={formatMinutesShort} />;
  const items: MetricItem[] = [
    { tone: 'productive', icon: <Activity size={18} />, label: 'Active', value: minutes(totals.active), caption: shareCaption(totals.active, totals.total), trend: trend((d) => d.active) },
    { tone: 'idle', icon: <Moon size={18} />, label: 'Idle', value: minutes(totals.idle), caption: shareCaption(totals.idle, totals.total), trend: trend((d) => d.idle) },
    { tone: 'break', icon: <Coffee size={18} />, label: 'Break', value: minutes(totals.break), caption: shareCaption(totals.break, totals.total), trend: trend((d) => d.break) },
    { tone: 'focus', icon: <Target size={18} />, label: 'Focus sessions', value: <CountUp value={focus.count} />, caption: focusCaption },
  ];
  return (
    <section className="hm-breakdown" aria-label="Today's breakdown" data-testid="home-breakdown">
      <MetricsRow items={items} label="Today's breakdown" />
    </section>
  );
}
