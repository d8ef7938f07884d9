// The dashboard's home: today at a glance, from the live stores (the hero every tick, the
// breakdown and donut on whole minutes) and the last seven days of records.
import { memo, useCallback, useMemo } from 'react';
import { dateKeyNoon } from '../../services/dateKeys';
import { homeInsights } from '../../services/insights';
import { checkInSpans } from '../../services/timeline/checkInSpans';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { useAppRows } from '../analytics/useAppRows';
import { useAppUsage, useNotes, useRecords } from '../data/dataHooks';
import type { AppUsage } from '../data/loaders';
import { greetingFor, useProfileSummary } from '../data/profileSummary';
import type { ProjectRecord } from '../data/projectModel';
import { resolveRangePreset } from '../data/rangeAggregates';
import { DailyAllocation } from '../reports/panels/DailyAllocation';
import { TodayTimeline } from '../timeline/TodayTimeline';
import { HomeApps, PeakCard, RecentSessionsCard, ScoreCard } from './homeCards';
import { HomeBreakdown, HomeHero } from './homeHero';
import { useClockText, useTodayKey } from './homeModel';
import { ProjectDonut } from './ProjectDonut';
import './home.css';

export interface DashboardHomeProps {
  navigate: (route: string, options?: { replace?: boolean }) => void;
  openDrawer: (content: { kind: string; value?: unknown }) => void;
}

const longDate = (key: string) => dateKeyNoon(key).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });

function HomeHeading({ today, name }: { today: string; name: string }) {
  // The greeting follows the clock text, which moves once a minute.
  useClockText();
  return (
    <header className="hm-heading">
      <div>
        <p className="hm-eyebrow">{longDate(today)}</p>
        <h1>
          {greetingFor()}, {name}
        </h1>
      </div>
      <span className="hm-pill">Today</span>
    </header>
  );
}

const Breakdown = memo(HomeBreakdown);

export function DashboardHome({ navigate, openDrawer }: DashboardHomeProps) {
  const today = useTodayKey();
  const range = useMemo(() => resolveRangePreset('last7', today), [today]);
  const weekRange = useMemo(() => ({ start: range.start, end: range.end }), [range]);
  const todayRange = useMemo(() => ({ start: today, end: today }), [today]);
  const { records: weekRecords } = useRecords(weekRange);
  const todayRecords = useMemo(() => weekRecords.filter((record) => record.date === today), [weekRecords, today]);
  const { notes } = useNotes(todayRange);
  const rows = useAppRows(todayRange);
  const { apps, iconsDir, loading: appsLoading } = useAppUsage(todayRange);
  const profile = useProfileSummary();
  const interval = profile.user?.project_check_in_interval_minutes;
  const spans = useMemo(() => checkInSpans(notes, todayRecords, { checkInIntervalMin: interval }), [notes, todayRecords, interval]);
  const insights = useMemo(() => homeInsights(weekRecords, range, profile.goalHours * 60), [weekRecords, range, profile.goalHours]);

  const openSession = useCallback((record: SessionRecord) => openDrawer({ kind: 'session', value: record }), [openDrawer]);
  const goCalendar = useCallback(() => navigate('calendar'), [navigate]);
  const goAnalytics = useCallback(() => navigate('analytics'), [navigate]);
  const openProjects = useCallback(() => openDrawer({ kind: 'projects' }), [openDrawer]);
  const openProject = useCallback(
    (project: ProjectRecord | null) => openDrawer(project ? { kind: 'projects', value: project } : { kind: 'projects' }),
    [openDrawer],
  );
  const openApp = useCallback((app: AppUsage | null) => openDrawer(app ? { kind: 'apps', value: app } : { kind: 'apps' }), [openDrawer]);

  return (
    <div className="hm-home">
      <HomeHeading today={today} name={profile.name} />
      <HomeHero onProjects={openProjects} />
      <Breakdown weekRecords={weekRecords} todayRecords={todayRecords} range={weekRange} />
      <TodayTimeline records={todayRecords} today={today} spans={spans} rows={rows} openSession={openSession} goCalendar={goCalendar} />
      <div className="hm-focus-row">
        <ScoreCard insights={insights} onOpen={goAnalytics} />
        <PeakCard insights={insights} timeFormat={profile.timeFormat} onOpen={goAnalytics} />
        <ProjectDonut onProject={openProject} />
      </div>
      <DailyAllocation records={weekRecords} range={weekRange} />
      <div className="hm-detail-row">
        <HomeApps apps={apps} iconsDir={iconsDir} loading={appsLoading} onApp={openApp} />
        <RecentSessionsCard records={todayRecords} spans={spans} timeFormat={profile.timeFormat} onOpen={openSession} onCalendar={goCalendar} />
      </div>
    </div>
  );
}
