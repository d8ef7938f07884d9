// The dashboard's Calendar: a day or a week of tracked sessions as a time grid, or the day's
// sessions as a table, with the arrows, "Today" and the date picker to move between days and weeks.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { DashboardPageProps } from '../../../app/views/dashboardPages';
import { addDaysToKey, dateKeyNoon, todayKey } from '../../../services/dateKeys';
import { scheduleWindowFor } from '../../../services/reminders/reminderRules';
import { checkInSpans, visibleSessions } from '../../../services/timeline/sessionSegmentation';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { useUser } from '../../../services/user';
import { scheduleOf } from '../../settings/rules/workWindow';
import { useNotes, useProjects, useRecords } from '../../data/dataHooks';
import type { NoteItem } from '../../data/loaders';
import { projectById } from '../../data/projectModel';
import { Tooltip } from '../../kit/Tooltip';
import { DatePicker } from '../../controls/DatePicker';
import { timeFrame, type TimeFrame } from '../planGeometry';
import { TimeGrid, type GridLane } from '../grid/TimeGrid';
import { SessionTable } from '../grid/SessionTable';
import { dayMonth, enrichSessions, type EnrichedSession } from '../grid/sessionCards';
import { initialCalendarState, weekOf, type CalendarState, type CalendarView } from './calendarState';
import './calendarPage.css';

export const CAPTION = 'Your tasks, each filling with what you tracked in it. Drag a task onto the day to give it a time.';
const SHOWN_VIEWS: readonly CalendarView[] = ['Day', 'Week', 'List'];
const NO_RECORDS: SessionRecord[] = [];
const NO_NOTES: NoteItem[] = [];

function useStableFrame(frame: TimeFrame): TimeFrame {
  // The frame is rebuilt with its inputs; the cards are laid out again only when its hours change.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => frame, [frame.startHour, frame.endHour, frame.span, frame.height]);
}

export default function CalendarPage({ navigate, openDrawer, calendar }: DashboardPageProps) {
  const [own, setOwn] = useState<CalendarState>(() => initialCalendarState());
  const state = calendar?.state ?? own;
  const setState = calendar?.setState ?? setOwn;
  const today = todayKey();
  const week = useMemo(() => weekOf(state.date), [state.date]);
  const monday = week[0]!;
  const records = useRecords({ start: monday, end: week[6]! });
  const notes = useNotes({ start: monday, end: addDaysToKey(monday, 7) });
  useProjects();
  const { currentUser } = useUser();
  const interval = currentUser?.project_check_in_interval_minutes;
  const scheduleValue = currentUser?.work_schedule;

  useEffect(() => {
    // A fresh read on every visit; a read already running is enough.
    if (!records.loading) void records.refresh();
    if (!notes.loading) void notes.refresh();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const sessionList = records.records.length ? records.records : NO_RECORDS;
  const noteList = notes.notes.length ? notes.notes : NO_NOTES;
  const spans = useMemo(() => checkInSpans(noteList, sessionList, { checkInIntervalMin: interval }), [noteList, sessionList, interval]);
  const enriched = useMemo(() => enrichSessions(sessionList, (id) => projectById(id).name, spans), [sessionList, spans]);

  const view = state.view === 'Board' ? 'Day' : state.view;
  const isWeek = view === 'Week';
  const daysKey = isWeek ? monday : state.date;
  const lanes = useMemo<GridLane[]>(() => {
    const days = isWeek ? week : [state.date];
    return days.map((date) => ({ date, sessions: enriched.filter((s: EnrichedSession) => s.date === date) }));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enriched, isWeek, daysKey]);
  const frame = useStableFrame(
    useMemo(() => {
      const schedule = scheduleOf(scheduleValue);
      const occupancies = lanes.flatMap((lane) => visibleSessions([...lane.sessions]) as EnrichedSession[]);
      return timeFrame(
        occupancies,
        lanes.map((lane) => scheduleWindowFor(schedule, dateKeyNoon(lane.date))),
      );
    }, [lanes, scheduleValue]),
  );

  const loading = records.loading && records.records.length === 0 && !records.error;
  const step = isWeek ? 7 : 1;
  const unit = isWeek ? 'week' : 'day';
  const move = (n: number) => setState((s) => ({ ...s, date: addDaysToKey(s.date, n) }));
  const setView = (next: CalendarView) => setState((s) => ({ ...s, view: next }));
  const showDay = (date: string) => setState((s) => ({ ...s, view: 'Day', date }));

  let body: ReactNode;
  if (view === 'List') {
    body = <SessionTable sessions={lanes[0]?.sessions ?? []} openDrawer={openDrawer} spans={spans} loading={loading} />;
  } else {
    body = (
      <TimeGrid lanes={lanes} loading={loading} frame={frame} date={state.date} today={today} openDrawer={openDrawer} week={isWeek} onDate={showDay} spans={spans} />
    );
  }

  return (
    <section className="nl-page-card cal-page" aria-label="Calendar timesheet">
      <header className="cal-page-head">
        <div>
          <h1>Calendar</h1>
          <p className="nl-caption">
            {CAPTION} The app-by-app minutes are in{' '}
            <button type="button" className="nl-link" onClick={() => navigate('dashboard')}>
              Today’s timeline
            </button>{' '}
            on the Dashboard.
          </p>
        </div>
      </header>
      <div className="cal-toolbar">
        <div className="cal-view-switch" role="group" aria-label="Calendar view">
          {SHOWN_VIEWS.map((name) => (
            <button key={name} type="button" aria-pressed={view === name} className={view === name ? 'is-on' : ''} onClick={() => setView(name)}>
              {name}
            </button>
          ))}
        </div>
        <div className="cal-nav">
          <Tooltip text={`Previous ${unit}`}>
            <button type="button" className="cal-nav-arrow" aria-label={`Previous ${unit}`} onClick={() => move(-step)}>
              <ChevronLeft size={16} aria-hidden="true" />
            </button>
          </Tooltip>
          <Tooltip text={`Next ${unit}`}>
            <button type="button" className="cal-nav-arrow" aria-label={`Next ${unit}`} onClick={() => move(step)}>
              <ChevronRight size={16} aria-hidden="true" />
            </button>
          </Tooltip>
          {state.date !== today && (
            <button type="button" className="cal-today" onClick={() => setState((s) => ({ ...s, date: today }))}>
              Today
            </button>
          )}
          <DatePicker value={state.date} onChange={(date) => setState((s) => ({ ...s, date }))} label="Calendar date" today={today}>
            {isWeek ? `${dayMonth(monday)} – ${dayMonth(week[6]!)}` : undefined}
          </DatePicker>
        </div>
      </div>
      <div className="cal-body">{body}</div>
    </section>
  );
}
