// The Time reports page: a range's tracked time with its split, tiles, billable value, panels and
// one day's timeline, and the range's sessions as CSV.
import { useCallback, useMemo, useState, type ComponentType } from 'react';
import { Activity, Coffee, Download, Flag, Layers, Moon, SlidersHorizontal } from 'lucide-react';
import { exportSessionsCsv, type SessionsCsvResult } from '../../services/sessionsCsv';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { AnalyticsNav } from '../analytics/AnalyticsNav';
import { useSteadyRecords } from '../analytics/useSteadyRecords';
import { PopoverPanel, RangeControl, usePopover } from '../controls';
import { AppIcon, type AppIconProps } from '../data/AppIcon';
import { useProfileSummary } from '../data/profileSummary';
import { projectById } from '../data/projectModel';
import { formatMinutesShort, resolveRangePreset, type Range } from '../data/rangeAggregates';
import { useTodayKey } from '../home/homeModel';
import { MetricsRow, Switch, type MetricItem, type MetricTone } from '../kit/controls';
import { Tooltip } from '../kit/Tooltip';
import { formatMoney, knownCurrency } from '../projects/kit/money';
import { ActiveShareChart } from './panels/ActiveShareChart';
import { DailyAllocation } from './panels/DailyAllocation';
import { rangeDates } from './panels/panelKit';
import { SessionLog } from './panels/SessionLog';
import { TimeByProject } from './panels/TimeByProject';
import { TopAppsPanel } from './panels/TopAppsPanel';
import { ReportDayTimeline } from './ReportDayTimeline';
import { DASH, dayToShow, exportOutcomeText, reportFigures, reportFileName, reportGoalMinutes, reportMetrics } from './reportModel';
import './reports.css';

export const REPORT_SECTIONS = [
  { key: 'allocation', label: 'Daily allocation' },
  { key: 'breakdown', label: 'Projects & apps' },
  { key: 'activity', label: 'Active % over time' },
  { key: 'sessions', label: 'Session log' },
] as const;
type SectionKey = (typeof REPORT_SECTIONS)[number]['key'];
type Sections = Record<SectionKey, boolean>;
const ALL_SECTIONS: Sections = { allocation: true, breakdown: true, activity: true, sessions: true };

const TILE_ICONS: Record<MetricTone, ComponentType<{ size?: number }>> = {
  productive: Activity,
  idle: Moon,
  break: Coffee,
  focus: Layers,
  goal: Flag,
};

export type ReportsExporter = (records: readonly SessionRecord[], fileName: string) => Promise<Pick<SessionsCsvResult, 'ok' | 'cancelled' | 'rows'>>;

const defaultExporter: ReportsExporter = (records, fileName) => exportSessionsCsv(records, fileName, (id) => projectById(id).name);

export interface ReportsPageProps {
  rangeKey: string;
  onRangeChange: (key: string) => void;
  onProject: (projectId: string) => void;
  onSession: (record: SessionRecord) => void;
  onCalendar: () => void;
  onNavigate: (route: string) => void;
  icon?: ComponentType<AppIconProps>;
  say: (text: string) => void;
  /** The sessions CSV writer; the real one unless a test hands its own. */
  exporter?: ReportsExporter;
}

function SummaryBar({ active, idle, rest, total }: { active: number; idle: number; rest: number; total: number }) {
  const width = (part: number) => `${total > 0 ? (part / total) * 100 : 0}%`;
  return (
    <span className="rp-split" aria-hidden="true">
      <span className="is-active" style={{ width: width(active) }} />
      <span className="is-idle" style={{ width: width(idle) }} />
      <span className="is-break" style={{ width: width(rest) }} />
    </span>
  );
}

export function ReportsPage({ rangeKey, onRangeChange, onProject, onSession, onCalendar, onNavigate, icon = AppIcon, say, exporter = defaultExporter }: ReportsPageProps) {
  const today = useTodayKey();
  const preset = useMemo(() => resolveRangePreset(rangeKey, today), [rangeKey, today]);
  const asked = useMemo<Range>(() => ({ start: preset.start, end: preset.end }), [preset]);
  const steady = useSteadyRecords(asked);
  const profile = useProfileSummary();
  const goal = reportGoalMinutes(profile.user?.daily_goal_hours);
  const currency = knownCurrency(profile.currency) ?? 'USD';
  const shown = steady.range;
  const shownLabel = useMemo(() => {
    // A held range keeps its own label while the asked one loads.
    return shown.start === asked.start && shown.end === asked.end ? preset.label : rangeDates(shown);
  }, [shown, asked, preset.label]);

  const figures = useMemo(() => (steady.ready ? reportFigures(steady.records, shown, goal) : null), [steady.ready, steady.records, shown, goal]);
  const records = useMemo(
    () => steady.records.filter((record) => record.date >= shown.start && record.date <= shown.end),
    [steady.records, shown],
  );
  const [selectedDay, setSelectedDay] = useState<string | null>(null);
  const [sections, setSections] = useState<Sections>(ALL_SECTIONS);
  const [touched, setTouched] = useState(false);
  const [exporting, setExporting] = useState(false);
  const dialog = usePopover();

  const selectDay = useCallback((day: string | null) => {
    setSelectedDay(day);
    setTouched(true);
  }, []);
  const toggle = (key: SectionKey, on: boolean) => {
    setSections((now) => ({ ...now, [key]: on }));
    setTouched(true);
  };

  const runExport = async () => {
    if (exporting) return;
    setExporting(true);
    try {
      const text = exportOutcomeText(await exporter(records, reportFileName(shown)));
      if (text) say(text);
    } catch {
      say('Could not export the report');
    } finally {
      setExporting(false);
    }
  };

  const tiles: MetricItem[] = reportMetrics(figures, shownLabel, goal).map((metric) => {
    const Icon = TILE_ICONS[metric.tone];
    return { ...metric, icon: <Icon size={16} />, caption: metric.caption || '\u00a0' };
  });
  const busy = !steady.ready || steady.stale;
  const day = figures ? dayToShow(selectedDay, shown, records) : null;
  const anyShown = REPORT_SECTIONS.some((section) => sections[section.key]);

  return (
    <div className={`rp-page${touched ? ' is-touched' : ''}`} aria-busy={busy}>
      <header className="rp-page-head">
        <AnalyticsNav current="reports" navigate={onNavigate} />
        <div className="rp-title-row">
          <h1>Time reports</h1>
          <div className="rp-toolbar">
            <RangeControl value={preset.key} onChange={onRangeChange} label="Report date range" />
            <Tooltip text="Export as CSV">
              <button type="button" className="rp-tool" aria-label="Export time report" onClick={() => void runExport()} disabled={!steady.ready || exporting}>
                <Download size={16} aria-hidden="true" />
              </button>
            </Tooltip>
            <div className="rp-sections" ref={dialog.containerRef}>
              <Tooltip text="Choose sections">
                <button
                  ref={dialog.triggerRef}
                  type="button"
                  className="rp-tool"
                  aria-label="Choose the sections on this page"
                  aria-expanded={dialog.open}
                  onClick={() => dialog.setOpen((open) => !open)}
                >
                  <SlidersHorizontal size={16} aria-hidden="true" />
                </button>
              </Tooltip>
              {dialog.open ? (
                <PopoverPanel anchor={dialog.triggerRef.current} panelRef={dialog.panelRef} role="dialog" label="Sections on this page" className="rp-sections-panel">
                  <h3>On this page</h3>
                  <p>Show or hide sections.</p>
                  {REPORT_SECTIONS.map((section) => (
                    <Switch key={section.key} checked={sections[section.key]} onChange={(on) => toggle(section.key, on)} label={section.label} row={section.label} />
                  ))}
                </PopoverPanel>
              ) : null}
            </div>
          </div>
        </div>
      </header>

      <section className="rp-summary" aria-label="Selected period summary">
        <p className="rp-summary-dates">{rangeDates(shown)} · Tracked time</p>
        <p className="rp-summary-total">{figures ? formatMinutesShort(figures.total) : DASH}</p>
        <SummaryBar active={figures?.active ?? 0} idle={figures?.idle ?? 0} rest={figures?.break ?? 0} total={figures?.total ?? 0} />
      </section>

      <MetricsRow items={tiles} label={`${shownLabel}: active, idle, break and sessions`} />

      {figures && figures.billable > 0 ? (
        <section className="rp-billable" aria-label="Billable activity">
          <span>
            <strong>{formatMinutesShort(figures.billable)}</strong> billable activity
          </span>
          <span>
            <strong>{formatMoney(figures.earnings, currency)}</strong> estimated value
          </span>
          <span className="rp-billable-note">{currency} · Active time at project rates</span>
        </section>
      ) : null}

      {!steady.ready ? (
        <div className="rp-pending" aria-hidden="true">
          <span />
          <span />
        </div>
      ) : (
        <div className="rp-sections-body">
          {sections.allocation ? (
            <div className="rp-section rp-allocation">
              <DailyAllocation records={records} range={shown} selectedDay={selectedDay} onSelectDay={selectDay} />
              {day ? <ReportDayTimeline day={day} today={today} records={records} onSession={onSession} onCalendar={onCalendar} /> : null}
            </div>
          ) : null}
          {sections.breakdown ? (
            <div className="rp-section rp-breakdown">
              <TimeByProject records={records} onProject={onProject} />
              <TopAppsPanel records={records} icon={icon} />
            </div>
          ) : null}
          {sections.activity ? (
            <div className="rp-section">
              <ActiveShareChart records={records} range={shown} showPeriod={false} />
            </div>
          ) : null}
          {sections.sessions ? (
            <div className="rp-section">
              <SessionLog records={records} icon={icon} />
            </div>
          ) : null}
          {!anyShown ? (
            <section className="rp-panel rp-all-hidden" aria-label="Your summary is still here.">
              <p>
                <strong>Your summary is still here.</strong> Add sections with the sections button.
              </p>
              <button type="button" className="rp-choose" onClick={() => dialog.setOpen(true)}>
                Choose sections
              </button>
            </section>
          ) : null}
        </div>
      )}
    </div>
  );
}
