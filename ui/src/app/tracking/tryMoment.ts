// "Try it", main's side: Settings asks for one moment and the real widget says it now, muted or
// not. A widget that is not up is rebuilt as the tray does and given time to beat once; the answer
// goes back with the asker's id, whatever happened.
import { emitTo } from '../../platform';
import * as db from '../../services/localDb';
import { buildCoachMomentPreview, momentCopyKind, type CoachMomentContext } from '../../services/coach/buildCoachMoment';
import { chimeGatePasses, playChime, toneForKind, windowChimeStamp, type ChimeStamp, type ChimeTone } from '../../services/coach/widgetChime';
import { entrySeconds } from '../../services/reminders/rules/summaryRules';
import { localDateKey } from '../../services/reminders/reminderRules';
import type { ReminderEntry } from '../../services/reminders/rules/ruleHost';
import { sleep, systemClock, type TrackingClock } from '../../services/tracking/clock';
import { focusTemplateOrDefault } from '../../services/tracking/focus/focusPresets';
import type { TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';
import { widgetLog } from '../../services/widget/widgetDiagnostics';
import { mainWidgetChannel, widgetMomentIds, type WidgetChannel, type WidgetMomentId } from '../../services/widget/widgetChannel';
import { readWidgetPrefs } from '../../services/widget/widgetPrefs';
import { TRY_RESULT_EVENT, type TryReason, type TryResult } from '../../newlook/settings/rules/moments';
import { DASHBOARD_LABEL } from './requestHandlers';

export const TRY_BEAT_POLL_MS = 150;
export const TRY_BEAT_WAIT_MS = 8000;
/** After the first beat the page still mounts its slot: a message sent at once could find no one. */
export const TRY_SETTLE_MS = 400;
export const TRY_FAILED_LOG = '[APP] Try it failed:';
export const DEFAULT_GOAL_SECONDS = 8 * 3600;
export const SAMPLE_SESSION_SECONDS = 3120;
export const TRY_AWAY_SECONDS = 360;

const SUNDAY_LETTERS = 'SMTWTFS';
const MONDAY_LETTERS = 'MTWTFSS';

/** What main knows when a try comes: the tracking context and the profile. */
export interface TrySources {
  isTracking: boolean;
  activeProject: { id: string; name: string } | null;
  /** Every project with its status; only "active" ones are picked. */
  projects: ReadonlyArray<{ id: string; name: string; status?: string | null }>;
  liveTotalSeconds: number;
  liveSessionSeconds: number;
  liveIdleSeconds: number;
  liveBreakSeconds: number;
  dailyGoalHours: number;
  activeTemplateId: string | null;
  firstDayOfWeek: string | null;
  timeFormat: string | null;
  playSounds: boolean;
}

export interface TryMomentDeps {
  clock: TrackingClock;
  channel: Pick<WidgetChannel, 'deliverWidgetMessage' | 'cancelWidgetMessage' | 'lastWidgetMessageId' | 'isWidgetVisible' | 'lastWidgetBeatAt'>;
  prefs(): { enabled: boolean; chime: boolean };
  /** Rebuilds the widget window as the tray's "Show widget" does; false when it may not show now. */
  rebuild(): Promise<boolean>;
  sources(): TrySources | null;
  readEntries(startDate: string, endDate: string): Promise<ReminderEntry[]>;
  chime: { play(tone: ChimeTone): void; stamp: ChimeStamp };
  /** Sends "widget:try-moment-result" to the asker. */
  answer(result: TryResult): Promise<void>;
  log(text: string): void;
  warn?(line: string, error: unknown): void;
}

export interface TryRequest {
  key: WidgetMomentId;
  requestId?: string;
}

/** A "widget:try-moment" payload for a known moment, else null (ignored). */
export function readTryRequest(payload: unknown): TryRequest | null {
  if (!payload || typeof payload !== 'object') return null;
  const { key, requestId } = payload as { key?: unknown; requestId?: unknown };
  if (typeof key !== 'string' || !(widgetMomentIds as readonly string[]).includes(key)) return null;
  return typeof requestId === 'string' ? { key: key as WidgetMomentId, requestId } : { key: key as WidgetMomentId };
}

const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The values a try words its line with. */
export function tryContext(s: TrySources, now: number): CoachMomentContext {
  const active = s.projects.filter((p) => p.status === 'active');
  const project = s.activeProject ?? active[0] ?? null;
  const other = active.find((p) => p.id !== project?.id) ?? null;
  const total = finite(s.liveTotalSeconds);
  const goalHours = finite(s.dailyGoalHours);
  const work = focusTemplateOrDefault(s.activeTemplateId).workDuration ?? 0;
  const idleAndBreak = finite(s.liveIdleSeconds) + finite(s.liveBreakSeconds);
  return {
    project: project?.name ?? null,
    otherProject: other?.name ?? null,
    todaySeconds: total,
    goalSeconds: goalHours > 0 ? goalHours * 3600 : DEFAULT_GOAL_SECONDS,
    sessionSeconds: s.isTracking ? finite(s.liveSessionSeconds) : work > 0 ? work * 60 : SAMPLE_SESSION_SECONDS,
    activePercent: total > 0 ? ((total - idleAndBreak) / total) * 100 : 0,
    awaySeconds: TRY_AWAY_SECONDS,
    timeFormat: s.timeFormat,
    now,
  };
}

export const weekStartsOnSunday = (firstDayOfWeek: string | null | undefined) =>
  typeof firstDayOfWeek === 'string' && firstDayOfWeek.trim().toLowerCase().startsWith('sun');

const dayOf = (e: ReminderEntry) => {
  if (typeof e.date_local === 'string' && e.date_local) return e.date_local;
  const at = Date.parse(e.start_time);
  return Number.isFinite(at) ? localDateKey(new Date(at)) : null;
};

/** This week up to today: the days before from the store, today from the live total. */
export async function tryWeek(
  sources: Pick<TrySources, 'firstDayOfWeek' | 'liveTotalSeconds'>,
  now: number,
  readEntries: TryMomentDeps['readEntries'],
): Promise<Pick<CoachMomentContext, 'weekSeconds' | 'weekDays' | 'weekByDay'>> {
  const sunday = weekStartsOnSunday(sources.firstDayOfWeek);
  const today = new Date(now);
  const index = sunday ? today.getDay() : (today.getDay() + 6) % 7;
  const days = Array.from({ length: 7 }, (_, i) => localDateKey(new Date(today.getFullYear(), today.getMonth(), today.getDate() - index + i)));
  const todayKey = days[index]!;
  const entries = await readEntries(days[0]!, todayKey);
  const seconds = [0, 0, 0, 0, 0, 0, 0];
  const active = new Set<string>();
  let total = 0;
  for (const entry of entries) {
    const day = dayOf(entry);
    const at = day ? days.indexOf(day) : -1;
    if (day === null || at < 0 || at >= index) continue;
    const spent = entrySeconds(entry);
    seconds[at]! += spent;
    total += spent;
    if (spent > 0) active.add(day);
  }
  const live = finite(sources.liveTotalSeconds);
  if (live > 0) active.add(todayKey);
  seconds[index] = live;
  return {
    weekSeconds: total + live,
    weekDays: active.size,
    weekByDay: { seconds, today: index, letters: sunday ? SUNDAY_LETTERS : MONDAY_LETTERS },
  };
}

/** The chime of a moment's line: check-in questions are worded apart from the copy table. */
function toneOf(key: WidgetMomentId): ChimeTone | null {
  return toneForKind(momentCopyKind[key] ?? (key === 'check-in' ? 'check-in' : null));
}

const REASON_OF: Readonly<Record<string, TryReason>> = { 'dropped-busy': 'busy', 'dropped-hidden': 'hidden' };

export function createTryMoment(deps: TryMomentDeps) {
  const warn = deps.warn ?? ((line, error) => console.error(line, error));
  let lastTryId: string | null = null;

  /** Until a beat newer than `since`, polled, for at most the wait; then the settle time. */
  async function awaitBeat(since: number): Promise<void> {
    const until = deps.clock.now() + TRY_BEAT_WAIT_MS;
    while (deps.channel.lastWidgetBeatAt() <= since && deps.clock.now() < until) await sleep(deps.clock, TRY_BEAT_POLL_MS);
    await sleep(deps.clock, TRY_SETTLE_MS);
  }

  async function run(request: TryRequest): Promise<Omit<TryResult, 'key' | 'requestId'>> {
    const { key } = request;
    const askedAt = deps.clock.now();
    if (!deps.channel.isWidgetVisible()) {
      if (!deps.prefs().enabled) {
        deps.log(`try ${key}: not shown (the widget is switched off)`);
        return { delivered: false, reason: 'switched-off' };
      }
      if (await deps.rebuild()) await awaitBeat(askedAt);
    }
    const sources = deps.sources();
    const now = deps.clock.now();
    let context: CoachMomentContext = sources ? tryContext(sources, now) : { awaySeconds: TRY_AWAY_SECONDS, now };
    if (key === 'week' && sources) {
      try {
        context = { ...context, ...(await tryWeek(sources, now, deps.readEntries)) };
      } catch {
        // Without the store the line falls back on today's total.
      }
    }
    const message = buildCoachMomentPreview(key, context);
    // Coach lines never push each other away on the widget: the last try gives way to this one.
    if (lastTryId && deps.channel.lastWidgetMessageId() === lastTryId) deps.channel.cancelWidgetMessage(lastTryId);
    const delivery = await deps.channel.deliverWidgetMessage(message, {}, { ignoreMute: true });
    lastTryId = delivery.id;
    if (!delivery.delivered) {
      const disposition = delivery.ack?.disposition ?? 'timeout';
      deps.log(`try ${key}: not shown (${disposition})`);
      return { delivered: false, reason: REASON_OF[disposition] ?? 'no-answer' };
    }
    try {
      const tone = toneOf(key);
      const at = deps.clock.now();
      if (tone && chimeGatePasses({ chimeOn: deps.prefs().chime, playSounds: sources?.playSounds !== false, tone, now: at, lastChimeAt: deps.chime.stamp.last, ignoreSpacing: true })) {
        deps.chime.stamp.last = at;
        deps.chime.play(tone);
      }
    } catch {
      // A chime never takes a shown card down.
    }
    return { delivered: true };
  }

  /** Handles one "widget:try-moment"; a payload for no known moment is ignored. */
  return async function tryMoment(payload: unknown): Promise<void> {
    const request = readTryRequest(payload);
    if (!request) return;
    let outcome: Omit<TryResult, 'key' | 'requestId'>;
    try {
      outcome = await run(request);
    } catch (error) {
      warn(TRY_FAILED_LOG, error);
      outcome = { delivered: false, reason: 'no-answer' };
    }
    const result: TryResult = { key: request.key, ...(request.requestId !== undefined ? { requestId: request.requestId } : {}), ...outcome };
    await deps.answer(result).catch(() => undefined);
  };
}

/** The profile fields a try reads. */
export interface TryProfile {
  first_day_of_week?: string | null;
  time_format?: string | null;
  play_sounds?: boolean | null;
}

export function trySourcesOf(tracking: TimeTrackingValue, profile: TryProfile | null): TrySources {
  return {
    isTracking: tracking.isTracking,
    activeProject: tracking.activeProject,
    projects: tracking.projects,
    liveTotalSeconds: tracking.liveTotalSeconds,
    liveSessionSeconds: tracking.liveSessionSeconds,
    liveIdleSeconds: tracking.liveIdleSeconds,
    liveBreakSeconds: tracking.liveBreakSeconds,
    dailyGoalHours: tracking.dailyGoalHours,
    activeTemplateId: tracking.activeTemplateId,
    firstDayOfWeek: profile?.first_day_of_week ?? null,
    timeFormat: profile?.time_format ?? null,
    playSounds: profile?.play_sounds !== false,
  };
}

/** Main's own tries: its channel, clock, store and chime; the answer goes to the dashboard. */
export function createMainTryMoment(live: { sources(): TrySources | null; rebuild(): Promise<boolean> }) {
  return createTryMoment({
    clock: systemClock,
    channel: mainWidgetChannel(),
    prefs: readWidgetPrefs,
    rebuild: live.rebuild,
    sources: live.sources,
    readEntries: (start, end) => db.getTimeEntriesRange(start, end),
    chime: { play: (tone) => void playChime(tone), stamp: windowChimeStamp },
    answer: (result) => emitTo(DASHBOARD_LABEL, TRY_RESULT_EVENT, result),
    log: widgetLog,
  });
}
