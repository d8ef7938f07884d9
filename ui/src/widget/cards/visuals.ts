// The picture a card draws under its text, per moment, as plain data: the away bar, the app
// suggestion, the rings, the pace bar, the day's figures, the week's bars and the samples of the
// preview-only moments. Values read back from a text that does not parse draw nothing.
import { formatTimeOfDay } from '../../services/dateKeys';
import { goalTotalText } from '../../services/coach/coachCopy';
import { readAppSuggestion, readAwayFromOffer, readDurationSeconds } from '../../services/coach/readBack';
import type { CardTone } from './presentation';
import type { WidgetContext } from './widgetContext';

export interface WeekBar {
  heightPct: number;
  /** The height drawn: never under the floor, so an empty day still shows. */
  drawnPct: number;
  letter: string;
  today: boolean;
}

export type CardVisual =
  | { kind: 'away'; from: string; away: string; now: string; color: string }
  | { kind: 'app'; app: string; project: string; color: string | null }
  | { kind: 'ring'; label: string; tone: CardTone; unwindMs: number | null }
  | { kind: 'pace'; fillPct: number; markerPct: number | null; caption: string }
  | { kind: 'figures'; figures: Array<{ value: string; label: string }> }
  | { kind: 'week'; bars: WeekBar[] }
  | { kind: 'sample'; sample: 'blocks' | 'estimate' | 'meeting' };

export const WEEK_LETTERS = 'MTWTFSS';
export const WEEK_TOP_PCT = 88;
export const WEEK_FLOOR_PCT = 6;
export const BREAK_OVER_UNWIND_MS = 5000;
export const ESTIMATE_MARKER_PCT = 82;

type VisualContext = Pick<
  WidgetContext,
  'project' | 'projectColor' | 'sessionSeconds' | 'totalSeconds' | 'goalSeconds' | 'activePct' | 'breakSeconds' | 'timeFormat' | 'expectedSeconds' | 'colorOf' | 'sample'
>;

export interface VisualMessage {
  moment: string | null;
  text: string;
  week?: unknown;
}

const clampPct = (value: number) => Math.min(100, Math.max(0, Math.round(value)));

/** Seven finite values, today's index and the letters; null for anything else. */
export function weekBars(week: unknown): WeekBar[] | null {
  if (!week || typeof week !== 'object') return null;
  const { seconds, today, letters } = week as { seconds?: unknown; today?: unknown; letters?: unknown };
  if (!Array.isArray(seconds) || seconds.length !== 7 || !seconds.every((v) => typeof v === 'number' && Number.isFinite(v))) return null;
  const values = (seconds as number[]).map((v) => Math.max(0, v));
  const largest = Math.max(...values);
  const day = typeof today === 'number' && Number.isFinite(today) ? Math.min(6, Math.max(0, Math.trunc(today))) : 0;
  const names = typeof letters === 'string' && [...letters].length === 7 ? [...letters] : [...WEEK_LETTERS];
  return values.map((v, i) => {
    const heightPct = largest > 0 ? Math.round((v / largest) * WEEK_TOP_PCT) : 0;
    return { heightPct, drawnPct: Math.max(WEEK_FLOOR_PCT, heightPct), letter: names[i]!, today: i === day };
  });
}

export function cardVisual(message: VisualMessage, c: VisualContext, receivedAt: number): CardVisual | null {
  switch (message.moment) {
    case 'idle-return-offer': {
      const away = readAwayFromOffer(message.text);
      if (away === null) return null;
      const seconds = readDurationSeconds(away) ?? 0;
      return {
        kind: 'away',
        from: formatTimeOfDay(receivedAt - seconds * 1000, c.timeFormat),
        away: `${away} away`,
        now: formatTimeOfDay(receivedAt, c.timeFormat),
        color: c.projectColor,
      };
    }
    case 'app-suggest': {
      const read = readAppSuggestion(message.text);
      return read ? { kind: 'app', app: read.app, project: read.project, color: c.colorOf(read.project) } : null;
    }
    case 'goal-reached':
      return { kind: 'ring', label: goalTotalText(c.goalSeconds), tone: 'productive', unwindMs: null };
    case 'break-over':
      return { kind: 'ring', label: '5s', tone: 'break', unwindMs: BREAK_OVER_UNWIND_MS };
    case 'reset':
      return { kind: 'ring', label: `${Math.max(1, Math.round(c.sessionSeconds / 60))}m`, tone: 'focus', unwindMs: null };
    case 'pacing-behind': {
      const goal = c.goalSeconds > 0 ? c.goalSeconds : 1;
      const expected = c.expectedSeconds;
      const known = typeof expected === 'number' && Number.isFinite(expected);
      return {
        kind: 'pace',
        fillPct: clampPct((c.totalSeconds / goal) * 100),
        markerPct: known ? clampPct((expected / goal) * 100) : null,
        caption: known
          ? `${goalTotalText(c.totalSeconds)} of the ${goalTotalText(expected)} expected by now`
          : `${goalTotalText(c.totalSeconds)} of your ${goalTotalText(c.goalSeconds)} goal`,
      };
    }
    case 'end-of-day':
      return {
        kind: 'figures',
        figures: [
          { value: goalTotalText(c.totalSeconds), label: 'tracked' },
          { value: `${c.activePct}%`, label: 'active' },
          { value: goalTotalText(c.breakSeconds), label: 'on breaks' },
        ],
      };
    case 'week': {
      const bars = weekBars(message.week);
      return bars ? { kind: 'week', bars } : null;
    }
    case 'block-start':
    case 'block-over':
      return c.sample ? { kind: 'sample', sample: 'blocks' } : null;
    case 'estimate':
      return c.sample ? { kind: 'sample', sample: 'estimate' } : null;
    case 'meeting':
      return c.sample ? { kind: 'sample', sample: 'meeting' } : null;
    default:
      return null;
  }
}
