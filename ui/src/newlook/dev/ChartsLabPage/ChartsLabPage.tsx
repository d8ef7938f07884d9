// The charts lab: a design playground. Four cards drawn from the person's own entries and app usage
// over the chosen range, under a gallery of sample charts. It only reads.
import { useEffect, useMemo, useState } from 'react';
import { Bar, BarChart, Cell, Tooltip, XAxis, YAxis } from 'recharts';
import { errorText } from '../../../platform';
import { todayKey } from '../../../services/dateKeys';
import { getAppEntriesSummary, type AppEntrySummary } from '../../../services/localDb/appUsage';
import { getTimeEntriesRange, type TimeEntry } from '../../../services/localDb/timeEntries';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import type { DevPageViewProps } from '../DevPage';
import { ChartsGallery } from './ChartsGallery';
import {
  FIRST_RANGE,
  RANGE_CHOICES,
  allocation,
  auditRows,
  dayBuckets,
  durationText,
  hourLabel,
  proofCard,
  rangeKeys,
  weeklyFocus,
  type RangeDays,
} from './chartsLab';
import './chartsLab.css';

const ACCENT = 'var(--chart-1)';
const clock = (ms: number | null) => (ms === null ? '' : new Date(ms).toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit' }));

function Card({ title, subtitle, tag, children }: { title: string; subtitle?: string; tag?: string; children: React.ReactNode }) {
  return (
    <section className="lab-card" aria-label={title}>
      <header className="lab-card__head">
        <div>
          <h3>{title}</h3>
          {subtitle && <p>{subtitle}</p>}
        </div>
        {tag && <span className="dev-tag">{tag}</span>}
      </header>
      {children}
    </section>
  );
}

export default function ChartsLabPage({ onNavigate }: DevPageViewProps) {
  const { projects } = useTimeTracking();
  const [days, setDays] = useState<RangeDays>(FIRST_RANGE);
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [rows, setRows] = useState<AppEntrySummary[]>([]);
  const [loading, setLoading] = useState(true);
  const [hoverDay, setHoverDay] = useState<number | null>(null);
  const [hoverBlock, setHoverBlock] = useState(0);
  const [hoverApp, setHoverApp] = useState<{ project: number; app: number } | null>(null);
  const today = todayKey();
  const keys = useMemo(() => rangeKeys(days, today), [days, today]);

  useEffect(() => {
    let live = true;
    const first = keys[0];
    const last = keys[keys.length - 1];
    setLoading(true);
    void (async () => {
      try {
        const loaded = await getTimeEntriesRange(first, last);
        if (!live) return;
        setEntries(loaded);
        const summary = await getAppEntriesSummary({ scope: 'all', groupByWindow: false, startDate: first, endDate: last });
        if (live) setRows(summary);
      } catch (error) {
        // What was loaded stays.
        console.error('[CHARTS_LAB] Failed to load data', errorText(error));
      } finally {
        if (live) setLoading(false);
      }
    })();
    return () => {
      live = false;
    };
  }, [keys]);

  const buckets = useMemo(() => dayBuckets(entries, keys), [entries, keys]);
  const week = useMemo(() => weeklyFocus(buckets, keys), [buckets, keys]);
  const alloc = useMemo(() => allocation(rows, projects), [rows, projects]);
  const proof = useMemo(() => proofCard(entries, buckets, keys, rows, projects, ACCENT), [entries, buckets, keys, rows, projects]);
  const audit = useMemo(() => auditRows(entries, proof.day), [entries, proof.day]);
  const shownDay = week.days[hoverDay ?? week.days.length - 1];
  const block = proof.blocks[hoverBlock] ?? proof.blocks[0];
  const endLong = new Date(`${today}T12:00:00`).toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  const auditDay = new Date(`${proof.day}T12:00:00`).toLocaleDateString('en-US', { weekday: 'short', month: 'short', day: 'numeric' });
  const allocData = alloc.projects.map((p) => ({ name: p.name, ...Object.fromEntries(p.apps.map((a, n) => [`s${n}`, a.duration / 3600])) }));
  const maxPeak = Math.max(0, ...proof.peaks);
  // The hovered app of a project, by default the largest project's largest.
  const hoveredProject = hoverApp ? alloc.projects[hoverApp.project] : undefined;
  const hoveredApp = hoverApp ? hoveredProject?.apps[hoverApp.app] : undefined;
  const appDetail =
    hoveredProject && hoveredApp
      ? { project: hoveredProject.name, app: hoveredApp.label, duration: hoveredApp.duration, share: hoveredProject.duration > 0 ? Math.round((hoveredApp.duration / hoveredProject.duration) * 100) : 0 }
      : alloc.focus;

  return (
    <section className="dev-lab charts-lab" aria-labelledby="charts-lab-title">
      <header className="dev-debug__head">
        <div>
          <h1 id="charts-lab-title">Charts Lab</h1>
          <p>Design playground for advanced data visuals. Sample data fills gaps.</p>
        </div>
        <div className="dev-actions">
          <select aria-label="Range" value={days} onChange={(e) => setDays(Number(e.target.value) as RangeDays)}>
            {RANGE_CHOICES.map((n) => (
              <option key={n} value={n}>
                Last {n} days
              </option>
            ))}
          </select>
          <button type="button" className="dev-button" onClick={() => onNavigate('dashboard')}>
            Back to Dashboard
          </button>
        </div>
      </header>
      {loading && entries.length === 0 && <p className="dev-notice">Loading chart data...</p>}
      {!loading && entries.length === 0 && <p className="dev-notice">No live entries found in this range. Sample charts remain available.</p>}

      <ChartsGallery />

      <section className="lab-live" aria-label="Live charts">
        <Card title="Weekly Focus Score">
          <p className="lab-big">
            <strong data-figure="score">{week.score}%</strong> <span data-figure="delta">{week.deltaText}</span>
          </p>
          <BarChart width={320} height={140} data={week.days} onMouseLeave={() => setHoverDay(null)}>
            <XAxis dataKey="name" tickLine={false} axisLine={false} fontSize={11} />
            <YAxis hide domain={[0, week.scale || 1]} />
            <Bar dataKey="deep" stackId="w" fill="var(--chart-1)" onMouseEnter={(_, index) => setHoverDay(index)} isAnimationActive={false} />
            <Bar dataKey="lost" stackId="w" fill="var(--chart-3)" onMouseEnter={(_, index) => setHoverDay(index)} isAnimationActive={false} />
          </BarChart>
          {shownDay && (
            <p className="lab-detail" data-figure="day">
              {shownDay.name}: {durationText(shownDay.deep)} deep · {durationText(shownDay.lost)} lost
            </p>
          )}
          <dl className="lab-stats">
            <div>
              <dt>Deep Work</dt>
              <dd data-figure="deep">{durationText(week.deep)}</dd>
            </div>
            <div>
              <dt>Lost Time</dt>
              <dd data-figure="lost">{durationText(week.lost)}</dd>
            </div>
          </dl>
        </Card>

        <Card title="Daily Allocation" subtitle={endLong} tag="This Week">
          {alloc.projects.length === 0 ? (
            <p className="dev-empty">No app usage yet.</p>
          ) : (
            <>
              <BarChart width={320} height={40 + alloc.projects.length * 30} data={allocData} layout="vertical">
                <XAxis type="number" domain={[0, 8]} ticks={[0, 2, 4, 6, 8]} tickFormatter={(h: number) => `${h}h`} fontSize={11} />
                <YAxis type="category" dataKey="name" width={90} fontSize={11} />
                <Tooltip formatter={(value) => durationText(Number(value) * 3600)} />
                {[0, 1, 2, 3].map((n) => (
                  <Bar
                    key={n}
                    dataKey={`s${n}`}
                    stackId="a"
                    fill={`var(--chart-${n + 1})`}
                    isAnimationActive={false}
                    onMouseEnter={(_, project) => setHoverApp({ project, app: n })}
                  />
                ))}
              </BarChart>
              <ul className="lab-legend">
                {alloc.legend.map((label, n) => (
                  <li key={label}>
                    <span className="lab-swatch" style={{ background: `var(--chart-${n + 1})` }} />
                    {label}
                  </li>
                ))}
              </ul>
              {appDetail && (
                <p className="lab-detail" data-figure="app">
                  {appDetail.app}: {durationText(appDetail.duration)} · {appDetail.share}% of {appDetail.project}
                </p>
              )}
            </>
          )}
          <dl className="lab-stats">
            <div>
              <dt>Total Apps</dt>
              <dd data-figure="apps">{alloc.totalApps}</dd>
            </div>
            <div>
              <dt>Top Project</dt>
              <dd data-figure="top">
                {alloc.topProject} · {alloc.topShare}% share
              </dd>
            </div>
            <div>
              <dt>Total Time</dt>
              <dd data-figure="total">{durationText(alloc.total)}</dd>
            </div>
          </dl>
        </Card>

        <Card title="Proof card">
          <dl className="lab-stats">
            <div>
              <dt>Total Focus</dt>
              <dd data-figure="focus">{durationText(proof.totalFocus)}</dd>
            </div>
            <div>
              <dt>Apps Used</dt>
              <dd data-figure="used">{proof.appsUsed}</dd>
            </div>
            <div>
              <dt>Activity Score</dt>
              <dd data-figure="activity">{proof.activityScore}/100</dd>
            </div>
          </dl>
          <div className="lab-timeline" aria-label="Focus timeline">
            {proof.blocks.map((b, n) => (
              <span
                key={b.key}
                className="lab-block"
                title={b.label}
                style={{ left: `${b.left}%`, width: `${b.width}%`, background: b.color }}
                onMouseEnter={() => setHoverBlock(n)}
              >
                {b.label}
              </span>
            ))}
          </div>
          <ol className="lab-hours">
            {proof.labels.map((label, n) => (
              <li key={`${label}-${n}`}>{label}</li>
            ))}
          </ol>
          <p className="lab-detail">
            Focus block: {block ? `${block.label} ${clock(block.startMs)} – ${clock(block.endMs)}` : 'No blocks'}
          </p>
          {proof.blocks.length === 0 && <p className="dev-empty">No focus blocks yet.</p>}
          <h4 className="lab-sub">Peak activity</h4>
          <BarChart width={320} height={90} data={proof.peaks.map((seconds, n) => ({ hour: hourLabel(n * 2), seconds }))}>
            <XAxis dataKey="hour" hide />
            <YAxis hide domain={[0, maxPeak || 1]} />
            <Tooltip formatter={(value) => durationText(Number(value))} />
            <Bar dataKey="seconds" isAnimationActive={false}>
              {proof.peaks.map((_, n) => (
                <Cell key={n} fill={n === proof.peakIndex && maxPeak > 0 ? 'var(--chart-1)' : 'var(--chart-4)'} />
              ))}
            </Bar>
          </BarChart>
          <p className="lab-detail" data-figure="peak">
            {proof.peakLabel} · {durationText(proof.peakSeconds)}
          </p>
        </Card>

        <Card title="Daily Audit" subtitle={auditDay} tag={`Total idle ${durationText(audit.totalIdle)}`}>
          {audit.rows.length === 0 ? (
            <p className="dev-empty">No idle data yet.</p>
          ) : (
            <ul className="lab-audit">
              {audit.rows.map((row) => (
                <li key={row.label}>
                  <strong>{row.label}</strong> <span>{durationText(row.seconds)}</span> <small>{clock(row.startMs)}</small>
                </li>
              ))}
            </ul>
          )}
          <ul className="lab-legend">
            <li>
              <span className="lab-swatch" style={{ background: 'var(--chart-1)' }} />
              Active
            </li>
            <li>
              <span className="lab-swatch" style={{ background: 'var(--chart-3)' }} />
              Idle
            </li>
            <li>
              <span className="lab-swatch" style={{ background: 'var(--chart-2)' }} />
              Break
            </li>
          </ul>
        </Card>
      </section>
    </section>
  );
}
