// The Focus & productivity page: the period's concept score with its trend and inputs, the peak
// hours, context switching between projects and apps, and the weekday-by-hour heatmap.
import { useMemo, useState, type ComponentType } from 'react';
import { ArrowRight, ChevronDown } from 'lucide-react';
import { formatClockMinutes, formatHourLabel, formatHourRange } from '../../services/dateKeys';
import type { ConceptScore } from '../../services/insights';
import { AnalyticsNav } from '../analytics/AnalyticsNav';
import { HeatGrid, HeatScale, type HeatRow } from '../analytics/charts/HeatGrid';
import { RangeControl } from '../controls';
import { AppIcon, type AppIconProps } from '../data/AppIcon';
import { useProfileSummary } from '../data/profileSummary';
import { projectById } from '../data/projectModel';
import { formatDayLabel, type Range } from '../data/rangeAggregates';
import { CountUp } from '../kit/controls';
import { InfoPopover } from '../rhythm/InfoPopover';
import { useFocusPeriodData } from './focusPeriodData';
import {
  RING_CIRCUMFERENCE,
  RING_RADIUS,
  TREND_GRID,
  TREND_HEIGHT,
  TREND_WIDTH,
  barHeights,
  contextTrace,
  focusHeatValues,
  focusRangeText,
  goalHourWord,
  hourColumns,
  trackedDaysText,
  trendLine,
  trendPoints,
  visitKindText,
} from './focusModel';
import './focus.css';

export const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;
const HEAT_HINT = 'Average active minutes per hour · select a cell to explore';
type Icon = ComponentType<AppIconProps>;

export interface FocusPageProps {
  rangeKey: string;
  onRangeChange: (key: string) => void;
  icon?: Icon;
  onReports: () => void;
  onCalendar: () => void;
  onNavigate: (route: string) => void;
  /** App visits (default yes); off leaves the context card waiting. */
  wantVisits?: boolean;
}

const dayText = (date: string) => formatDayLabel(date);

function ScoreRing({ score }: { score: number }) {
  const filled = (Math.max(0, Math.min(100, score)) / 100) * RING_CIRCUMFERENCE;
  return (
    <div className="fp-ring" role="img" aria-label={`Concept productivity score ${score} out of 100`}>
      <svg viewBox="0 0 150 150" aria-hidden="true">
        <circle cx={75} cy={75} r={RING_RADIUS} className="fp-ring-track" fill="none" strokeWidth={10} />
        {score > 0 ? (
          <circle
            cx={75}
            cy={75}
            r={RING_RADIUS}
            className="fp-ring-fill"
            fill="none"
            strokeWidth={10}
            strokeLinecap="round"
            strokeDasharray={`${filled} ${RING_CIRCUMFERENCE}`}
            transform="rotate(-90 75 75)"
          />
        ) : null}
      </svg>
      <span className="fp-ring-centre" aria-hidden="true">
        <strong>{score}</strong>
        <span>out of 100</span>
      </span>
    </div>
  );
}

function ScoreTrend({ data, oneDay }: { data: ConceptScore; oneDay: boolean }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const points = useMemo(() => trendPoints(data.days), [data.days]);
  if (oneDay) {
    return (
      <div className="fp-trend is-one-day">
        <strong>One day in view</strong>
        <p>
          Choose a longer date range
          <br />
          to explore your productivity rhythm.
        </p>
      </div>
    );
  }
  const scored = points.filter((point) => point.score !== null).length;
  const lit = hovered !== null ? points[hovered] : undefined;
  const step = points.length > 1 ? points[1]!.x - points[0]!.x : TREND_WIDTH;
  return (
    <div className="fp-trend">
      <p className="fp-trend-head">
        {lit && lit.score !== null ? (
          <>
            {dayText(lit.date)} · {lit.score} / 100
          </>
        ) : (
          <>
            Your productivity rhythm · {trackedDaysText(scored)}
          </>
        )}
      </p>
      <div className="fp-trend-chart">
        <span className="fp-trend-scale" aria-hidden="true">
          <span>100</span>
          <span>50</span>
          <span>0</span>
        </span>
        <svg viewBox={`0 0 ${TREND_WIDTH} ${TREND_HEIGHT}`} role="img" aria-label="Concept score over the selected period" onPointerLeave={() => setHovered(null)}>
          {TREND_GRID.map((y) => (
            <line key={y} x1={10} x2={490} y1={y} y2={y} className="fp-trend-grid" />
          ))}
          <polyline points={trendLine(points)} className="fp-trend-line" fill="none" />
          {points.map((point, i) =>
            point.y !== null ? <circle key={point.date} cx={point.x} cy={point.y} r={hovered === i ? 5 : 3} className="fp-trend-point" data-date={point.date} /> : null,
          )}
          {points.map((point, i) => (
            <rect
              key={`hit-${point.date}`}
              x={point.x - step / 2}
              y={0}
              width={step}
              height={TREND_HEIGHT}
              fill="transparent"
              role="img"
              aria-label={`${dayText(point.date)}: ${point.score === null ? 'No tracked time' : `score ${point.score}`}`}
              onPointerEnter={() => setHovered(i)}
            />
          ))}
        </svg>
      </div>
      <p className="fp-trend-days" aria-hidden="true">
        <span>{points[0] ? dayText(points[0].date) : ''}</span>
        <span>{points.length > 0 ? dayText(points[points.length - 1]!.date) : ''}</span>
      </p>
    </div>
  );
}

function InputBar({ label, value }: { label: string; value: number }) {
  return (
    <li className="fp-input">
      <span className="fp-input-line">
        <span>{label}</span>
        <strong>{value}%</strong>
      </span>
      <span className="fp-input-bar" aria-hidden="true">
        <span style={{ width: `${Math.max(0, Math.min(100, value))}%` }} />
      </span>
    </li>
  );
}

function ProductivityCard({ data, oneDay, goalMinutes }: { data: ConceptScore; oneDay: boolean; goalMinutes: number }) {
  return (
    <section className="fp-card fp-productivity" aria-label="Productivity">
      <header className="fp-card-head">
        <h2>Productivity</h2>
        <span className="fp-badge">Concept score</span>
        <InfoPopover title="How this concept score works" label="How this concept score works">
          <p>An illustrated formula, not a validated productivity measure.</p>
          <p>
            <strong>40%</strong> daily goal completion + <strong>35%</strong> active time in sessions with at least 45 active minutes + <strong>25%</strong> time in work apps.
          </p>
          <p>
            Your inputs: your {goalHourWord(goalMinutes)} goal per tracked day; every app counts as work, with browser time counted as half, until you can mark your own work apps. The period score
            averages tracked days. Context-switch counts do not affect this score.
          </p>
        </InfoPopover>
      </header>
      <div className="fp-productivity-body">
        <div className="fp-score">
          <ScoreRing score={data.score} />
          <div className="fp-score-words">
            <p>
              Make room for
              <br />
              meaningful work.
            </p>
            <p className="fp-muted">
              A view of your habits,
              <br />
              one working day at a time.
            </p>
          </div>
        </div>
        <ScoreTrend data={data} oneDay={oneDay} />
      </div>
      <ul className="fp-inputs">
        <InputBar label="Goal alignment" value={data.goal} />
        <InputBar label="Sustained blocks" value={data.sustained} />
        <InputBar label="Work-app mix" value={data.work} />
      </ul>
    </section>
  );
}

function PeakCard({ data, format, onCalendar }: { data: ConceptScore; format: string; onCalendar: () => void }) {
  const hours = hourColumns(data.buckets);
  const heights = barHeights(hours);
  const peak = data.peak;
  const marked = (hour: number) => peak !== null && (hour === peak.hour || hour === (peak.hour + 1) % 24);
  return (
    <section className="fp-card fp-peak" aria-label="Peak focus hours">
      <header className="fp-card-head">
        <h2>Peak focus hours</h2>
        <InfoPopover title="How the peak window is found" label="How the peak window is found">
          <p>
            The two consecutive hours with the most detected active minutes in this selected period, across all 24 hours. Session intervals are split across the hours they cover. Your rhythm, the
            dashboard and a project's page use the same rule.
          </p>
          <p>At least three days with tracked time are required. This is an activity-based planning cue, not a measurement of mental focus.</p>
        </InfoPopover>
      </header>
      {peak ? (
        <>
          <p className="fp-peak-range">{formatHourRange(peak.hour, peak.hour + 2 > 24 ? peak.hour + 2 - 24 : peak.hour + 2, format)}</p>
          <p className="fp-muted">Your busiest two hours. Give them a little room.</p>
        </>
      ) : (
        <>
          <p className="fp-peak-range">Still taking shape</p>
          <p className="fp-muted">Track on three days to find your activity window.</p>
        </>
      )}
      <div className="fp-hours" role="img" aria-label="Detected active minutes by hour across all 24 hours">
        {heights.map((height, hour) => (
          <span key={hour} className={marked(hour) ? 'is-peak' : undefined} style={{ height: `${height}%` }} />
        ))}
      </div>
      <p className="fp-hour-ticks" aria-hidden="true">
        {[0, 6, 12, 18, 24].map((hour) => (
          <span key={hour}>{formatHourLabel(hour, format)}</span>
        ))}
      </p>
      <footer className="fp-card-foot">
        <span className="fp-muted">Based on detected activity</span>
        <button type="button" className="nl-link" onClick={onCalendar}>
          Open calendar
        </button>
      </footer>
    </section>
  );
}

function ContextCard({ data, icon: Icon, format, ready }: { data: ConceptScore; icon: Icon; format: string; ready: boolean }) {
  const known = data.hasVisits;
  const [open, setOpen] = useState(false);
  const trace = contextTrace(data.latestTrace);
  const latest = data.latestTrace[data.latestTrace.length - 1];
  const handoff = data.handoff;
  return (
    <section className="fp-card fp-context" aria-label="Context switching">
      <header className="fp-card-head">
        <h2>Context switching</h2>
        <InfoPopover title="What counts as a context change" label="What counts as a context change">
          <p>A change of project counts as a context change. Moving between apps within that project counts as a supporting handoff.</p>
          <p>Visits come from the order of apps recorded in your sessions. A window-title update never counts.</p>
          <p>Fewer changes can mean longer stretches of work, but meetings and collaboration may require switching. No good/bad threshold is assumed.</p>
        </InfoPopover>
      </header>
      <div className="fp-context-figures">
        <p>
          <strong>{known ? <CountUp value={data.contextChanges} ready={ready && known} /> : '\u2014'}</strong>
          <span>context changes</span>
        </p>
        <p>
          <strong>{known ? <CountUp value={data.appHandoffs} ready={ready && known} /> : '\u2014'}</strong>
          <span>supporting app handoffs</span>
        </p>
      </div>
      <div className="fp-handoff">
        {handoff ? (
          <>
            <span className="fp-handoff-icons" aria-hidden="true">
              <Icon name={handoff.from.name} label={handoff.from.name} iconKey={handoff.from.iconKey} size={26} />
              <ArrowRight size={14} />
              <Icon name={handoff.to.name} label={handoff.to.name} iconKey={handoff.to.iconKey} size={26} />
            </span>
            <span>
              <strong>
                {handoff.from.name} → {handoff.to.name}
              </strong>
              <span className="fp-muted">Same project. Still in the same context.</span>
            </span>
          </>
        ) : known ? (
          <span>
            <strong>No app handoffs in this period yet</strong>
            <span className="fp-muted">Moving between apps inside one project shows here.</span>
          </span>
        ) : (
          <span>
            <strong>Reading your app visits…</strong>
            <span className="fp-muted">The order of the apps you used, from your sessions.</span>
          </span>
        )}
      </div>
      <div className="fp-trace">
        <button type="button" className="fp-trace-toggle" aria-expanded={open} onClick={() => setOpen((now) => !now)}>
          Context timeline{latest ? ` · ${formatDayLabel(latest.date)}` : ''}
          <ChevronDown size={14} aria-hidden="true" />
        </button>
        {open ? (
          trace.shown.length === 0 ? (
            <p className="fp-muted">{known ? 'No app visits in this period yet.' : 'Reading your app visits…'}</p>
          ) : (
            <ol className="fp-trace-list">
              {trace.earlier ? <li className="fp-trace-earlier">{trace.earlier}</li> : null}
              {trace.shown.map((visit, i) => (
                <li key={`${visit.minute}-${i}`} className={visit.kind === 'context' ? 'is-context' : undefined}>
                  <span className="fp-trace-time">{formatClockMinutes(visit.minute, format)}</span>
                  <Icon name={visit.name} label={visit.name} iconKey={visit.iconKey} size={20} />
                  <span className="fp-trace-project">{projectById(visit.context).name}</span>
                  <span className="fp-trace-kind">{visitKindText(visit.kind)}</span>
                </li>
              ))}
            </ol>
          )
        ) : null}
      </div>
    </section>
  );
}

function FocusHeatmap({ data, range, format }: { data: ConceptScore; range: Range; format: string }) {
  const [point, setPoint] = useState<{ row: number; column: number } | null>(null);
  const values = useMemo(() => focusHeatValues(data.buckets, range), [data.buckets, range]);
  const rows: HeatRow[] = WEEKDAYS.map((day, weekday) => ({
    key: day,
    label: day,
    cells: values[weekday]!.map((value, hour) => ({
      shade: Math.min(1, value / 60),
      label: `${day}, ${formatHourLabel(hour, format)}: ${value} active minutes per hour on average`,
    })),
  }));
  const columnLabels = Array.from({ length: 24 }, (_, hour) => (hour % 3 === 0 ? formatHourLabel(hour, format) : ''));
  const pointed = point ? rows[point.row]?.cells[point.column]?.label : undefined;
  return (
    <section className="fp-card fp-heatmap" aria-label="Focus heatmap">
      <header className="fp-card-head">
        <h2>Focus heatmap</h2>
        <span className="fp-muted">Activity across the full day</span>
      </header>
      <HeatGrid rows={rows} columnLabels={columnLabels} selected={point} onPoint={(row, column) => setPoint({ row, column })} label="Focus heatmap" initialFocus={{ row: 0, column: 9 }} />
      <div className="fp-heat-foot">
        <span aria-live="polite">{pointed ?? HEAT_HINT}</span>
        <HeatScale from="0" to="60m" />
      </div>
    </section>
  );
}

export function FocusPage({ rangeKey, onRangeChange, icon = AppIcon, onReports, onCalendar, onNavigate, wantVisits = true }: FocusPageProps) {
  const period = useFocusPeriodData(rangeKey, wantVisits);
  const profile = useProfileSummary();
  const format = profile.timeFormat;
  const goalMinutes = profile.goalHours > 0 ? profile.goalHours * 60 : 480;
  const busy = !period.ready || period.stale;
  const oneDay = period.range.start === period.range.end;
  return (
    <div className="fp-page" aria-busy={busy}>
      <header className="fp-page-head">
        <AnalyticsNav current="analytics" navigate={onNavigate} />
        <div className="fp-title-row">
          <div>
            <p className="fp-eyebrow">A little perspective</p>
            <h1>Focus &amp; productivity</h1>
            <p className="fp-dates">{focusRangeText(period.range)}</p>
          </div>
          <RangeControl value={period.preset.key} onChange={onRangeChange} label="Focus date range" />
        </div>
        <p className="fp-lede">Understand your rhythm. Make space for your best work.</p>
      </header>
      {!period.ready ? (
        <div className="fp-pending" aria-hidden="true">
          <span />
          <span />
        </div>
      ) : (
        <>
          <ProductivityCard data={period.data} oneDay={oneDay} goalMinutes={goalMinutes} />
          <div className="fp-pair">
            <PeakCard data={period.data} format={format} onCalendar={onCalendar} />
            <ContextCard data={period.data} icon={icon} format={format} ready={period.ready && !period.stale} />
          </div>
          <div className="fp-section-head">
            <h2>Your working pattern</h2>
            <p className="fp-muted">The detail behind your peak hours.</p>
          </div>
          <FocusHeatmap data={period.data} range={period.range} format={format} />
          <footer className="fp-page-foot">
            <span className="fp-muted">Built from your own activity, on your device.</span>
            <button type="button" className="nl-link" onClick={onReports}>
              Explore time, projects &amp; sessions
            </button>
          </footer>
        </>
      )}
    </div>
  );
}
