// The home's cards below the timeline: the concept score, the peak hours, today's applications
// and the latest sessions.
import { memo } from 'react';
import { CalendarDays, PenLine } from 'lucide-react';
import { formatClockTextRange, formatHourRange, parseHHMM, type TimeFormat } from '../../services/dateKeys';
import type { HomeInsights } from '../../services/insights';
import type { CheckInSpan } from '../../services/timeline/checkInSpans';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { AppIcon } from '../data/AppIcon';
import type { AppUsage, NoteItem } from '../data/loaders';
import { projectById } from '../data/projectModel';
import { formatMinutesShort } from '../data/rangeAggregates';
import { appCaption, recentSessions, sessionHeadline, useClockText } from './homeModel';

export const SCORE_CIRCUMFERENCE = 402.13;

export function ScoreCard({ insights, onOpen }: { insights: HomeInsights; onOpen: () => void }) {
  const { today, scored } = insights;
  const label = scored ? `Concept productivity score ${today} out of 100` : 'No concept productivity score yet today';
  return (
    <button type="button" className="hm-card hm-score" onClick={onOpen} data-testid="home-score">
      <span className="hm-ring" role="img" aria-label={label}>
        <svg viewBox="0 0 144 144" aria-hidden="true">
          <circle cx={72} cy={72} r={64} className="hm-ring-track" fill="none" strokeWidth={10} />
          {scored && today > 0 && (
            <circle
              cx={72}
              cy={72}
              r={64}
              className="hm-ring-fill"
              fill="none"
              strokeWidth={10}
              strokeLinecap="round"
              strokeDasharray={`${(today / 100) * SCORE_CIRCUMFERENCE} ${SCORE_CIRCUMFERENCE}`}
              transform="rotate(-90 72 72)"
            />
          )}
        </svg>
        <strong className="hm-ring-value">{scored ? today : '\u2013'}</strong>
      </span>
      <span className="hm-score-words">
        <span className="hm-eyebrow">Productivity · today</span>
        <strong>{scored ? 'A little more intentional.' : 'Nothing to score yet.'}</strong>
        <span className="hm-muted">{scored ? 'Concept score · explore what shapes it' : 'Concept score · starts with your first session'}</span>
      </span>
    </button>
  );
}

/** The two peak hours as a range; one that runs past midnight ends on the next day's hour. */
export function peakRange(hour: number, timeFormat: TimeFormat): string {
  const end = hour + 2;
  return formatHourRange(hour, end > 24 ? end - 24 : end, timeFormat);
}

export function PeakCard({ insights, timeFormat, onOpen }: { insights: HomeInsights; timeFormat: TimeFormat; onOpen: () => void }) {
  const { hours, peak } = insights;
  const top = Math.max(0, ...hours);
  const peakHours = peak ? [peak.hour, (peak.hour + 1) % 24] : [];
  return (
    <button type="button" className="hm-card hm-peak" onClick={onOpen} data-testid="home-peak">
      <span className="hm-eyebrow">Peak focus hours · past 7 days</span>
      <strong className="hm-peak-range">{peak ? peakRange(peak.hour, timeFormat) : 'Still taking shape'}</strong>
      <span className="hm-muted">{peak ? 'Based on detected activity' : 'Track on three days to find it'}</span>
      <span className="hm-peak-bars" aria-hidden="true">
        {hours.map((minutes, hour) => (
          <span
            key={hour}
            className={peakHours.includes(hour) ? 'is-peak' : undefined}
            style={{ height: `${Math.max(4, top > 0 ? (minutes / top) * 100 : 0)}%` }}
          />
        ))}
      </span>
    </button>
  );
}

export interface AppsFooterInput {
  apps: readonly Pick<AppUsage, 'name' | 'minutes'>[];
  loading: boolean;
}

const appsWord = (n: number) => `${n} ${n === 1 ? 'application' : 'applications'} today`;

/** The Applications card's footer, or null when nothing is to be said yet. */
export function appsFooter({ apps, loading }: AppsFooterInput): string | null {
  const withMinute = apps.filter((app) => app.minutes >= 1);
  const others = withMinute.slice(3);
  if (others.length === 1) return `+ ${others[0]!.name} · ${formatMinutesShort(others[0]!.minutes)}`;
  if (others.length > 1) return `+ ${others.length} more · ${formatMinutesShort(others.reduce((sum, app) => sum + app.minutes, 0))}`;
  if (withMinute.length > 0) return appsWord(withMinute.length);
  if (apps.length > 0) return appsWord(apps.length);
  return loading ? null : 'No applications yet today';
}

export const HomeApps = memo(function HomeApps({ apps, iconsDir, loading, onApp }: { apps: readonly AppUsage[]; iconsDir: string | null; loading: boolean; onApp: (app: AppUsage | null) => void }) {
  const withMinute = apps.filter((app) => app.minutes >= 1);
  const shown = withMinute.slice(0, 3);
  const total = apps.reduce((sum, app) => sum + (Number.isFinite(app.minutes) ? app.minutes : 0), 0);
  const first = Math.max(1, shown[0]?.minutes ?? 1);
  const footer = appsFooter({ apps, loading });
  const none = !loading && apps.length === 0;
  return (
    <section className="hm-card hm-apps" aria-label="Applications">
      <header className="hm-card-head">
        <h2>Applications</h2>
        <span className="hm-muted">Today</span>
      </header>
      {shown.length === 0 && !loading ? (
        <p className="hm-empty">Apps you use while tracking will show here.</p>
      ) : (
        <ul className="hm-app-list">
          {shown.map((app) => (
            <li key={app.id}>
              <button type="button" onClick={() => onApp(app)}>
                <AppIcon name={app.name} iconKey={app.iconKey} iconsDir={iconsDir} size={30} />
                <span className="hm-app-words">
                  <span className="hm-app-name">{app.name}</span>
                  <span className="hm-muted">{appCaption(app, total)}</span>
                </span>
                <span className="hm-app-minutes">{formatMinutesShort(app.minutes)}</span>
                <span className="hm-app-bar">
                  <span style={{ width: `${Math.min(100, (app.minutes / first) * 100)}%` }} />
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <footer className="hm-card-foot">
        {footer && <span data-testid="home-apps-footer">{footer}</span>}
        {!none && (
          <button type="button" className="hm-link" onClick={() => onApp(null)}>
            All applications
          </button>
        )}
      </footer>
    </section>
  );
});

function RecentRow({ record, spans, timeFormat, onOpen }: { record: SessionRecord; spans: ReadonlyArray<CheckInSpan<NoteItem>>; timeFormat: TimeFormat; onOpen: (record: SessionRecord) => void }) {
  const clock = useClockText();
  const project = projectById(record.projectId);
  const headline = sessionHeadline(record, spans);
  let range: string;
  let minutes = record.duration;
  if (record.isLive) {
    range = formatClockTextRange(record.start, clock, timeFormat);
    const since = parseHHMM(clock) - parseHHMM(record.start);
    minutes = Math.max(record.duration, since >= 0 ? since : since + 1440);
  } else {
    range = formatClockTextRange(record.start, record.end, timeFormat);
  }
  const extra = headline.fromNote && record.title !== project.name ? ` · ${record.title}` : '';
  return (
    <li>
      <button type="button" onClick={() => onOpen(record)}>
        <span className="hm-dot" style={{ background: project.color }} />
        <span className="hm-recent-words">
          <span className="hm-recent-title" title={headline.title}>
            {headline.fromNote && <PenLine size={13} aria-hidden="true" className="hm-pen" />}
            {headline.title}
          </span>
          <span className="hm-muted">
            {range} · {project.name}
            {extra}
          </span>
        </span>
        <span className="hm-recent-minutes">{formatMinutesShort(minutes)}</span>
      </button>
    </li>
  );
}

export function RecentSessionsCard({ records, spans, timeFormat, onOpen, onCalendar }: { records: readonly SessionRecord[]; spans: ReadonlyArray<CheckInSpan<NoteItem>>; timeFormat: TimeFormat; onOpen: (record: SessionRecord) => void; onCalendar: () => void }) {
  const recent = recentSessions(records);
  return (
    <section className="hm-card hm-recent" aria-label="Recent sessions">
      <header className="hm-card-head">
        <h2>Recent sessions</h2>
        <button type="button" className="hm-link" onClick={onCalendar}>
          <CalendarDays size={14} aria-hidden="true" /> Calendar
        </button>
      </header>
      {recent.rows.length === 0 ? (
        <p className="hm-empty">{recent.hidden > 0 ? 'Only sessions under a minute so far today.' : 'Sessions you track today will show here.'}</p>
      ) : (
        <ul className="hm-recent-list">
          {recent.rows.map((record) => (
            <RecentRow key={record.id} record={record} spans={spans} timeFormat={timeFormat} onOpen={onOpen} />
          ))}
        </ul>
      )}
      <footer className="hm-card-foot">
        <span data-testid="home-recent-footer" title={recent.hidden > 0 ? 'Sessions under a minute still count in today\'s totals.' : undefined}>
          {recent.footer}
        </span>
        <span className="hm-muted">On your device</span>
      </footer>
    </section>
  );
}
