// The notes beside the candle on the frustrations step: what the widget's coach would say about
// each frustration, written for one sample afternoon.
import { autostartLitText } from '../../services/tracking/automations/coachTexts';
import type { Tone } from '../kit/controls';
import type { FrustrationId } from '../model/choices';

/** The afternoon the notes speak about. */
export const SAMPLE_CONTEXT = {
  project: 'Client website',
  totalSeconds: 5 * 3600 + 12 * 60,
  goalSeconds: 8 * 3600,
  sessionSeconds: 50 * 60,
  activePct: 82,
} as const;

export interface CandleNote {
  id: FrustrationId;
  icon: string;
  tone: Tone;
  label: string;
  line: string;
}

// Until the coach's own copy table is in the tree, the lines the widget would show stand here; the
// auto-start one is already the widget's.
const hours = (seconds: number) => `${Math.floor(seconds / 3600)}h ${Math.round((seconds % 3600) / 60)}m`;

export const CANDLE_NOTES: readonly CandleNote[] = [
  { id: 'focus', icon: 'target', tone: 'info', label: 'Pulls you back when you drift', line: 'Still on Homepage design? A quick check-in.' },
  { id: 'start', icon: 'play', tone: 'good', label: 'Starts when your work does', line: autostartLitText('Figma', 0) },
  {
    id: 'overwork', icon: 'coffee', tone: 'warn', label: 'Reminds you to rest',
    line: `${Math.round(SAMPLE_CONTEXT.sessionSeconds / 60)} min straight on ${SAMPLE_CONTEXT.project}. Time for a short reset.`,
  },
  {
    id: 'visibility', icon: 'clock', tone: 'accent', label: 'Shows where the day went',
    line: `${hours(SAMPLE_CONTEXT.totalSeconds)} today, ${SAMPLE_CONTEXT.activePct}% active. Most of it on ${SAMPLE_CONTEXT.project}.`,
  },
  { id: 'billing', icon: 'briefcase', tone: 'good', label: 'Counts every client hour', line: 'Client website: 3h 20m today.' },
  { id: 'procrastination', icon: 'sun', tone: 'warn', label: 'Nudges you to begin', line: 'Your day has started. Light the candle when you’re ready.' },
];

/** One note per chosen frustration, the most recently chosen first; none chosen: all six, to cycle. */
export function notesFor(frustrations: readonly FrustrationId[]): { notes: CandleNote[]; cycling: boolean } {
  if (frustrations.length === 0) return { notes: [...CANDLE_NOTES], cycling: true };
  const chosen = [...frustrations].reverse();
  return { notes: chosen.map((id) => CANDLE_NOTES.find((note) => note.id === id)).filter((note): note is CandleNote => Boolean(note)), cycling: false };
}

export const NOTE_CYCLE_MS = 2400;

export function notesCaption(frustrations: readonly FrustrationId[]): string {
  return frustrations.length > 0 ? 'How Zendaro helps with what you picked.' : 'Pick what gets in the way. See how Zendaro helps.';
}
