// The lines the automations put on the widget. The coach's own copy table replaces these when it
// lands; the texts and their rotation stay as they are.

const AUTOSTART_LIT = [(project: string) => `${project} opened \u2014 candle lit.`, (project: string) => `Started on ${project}.`];

/** Per-moment counters: each moment takes its texts in turn. */
export function createMomentRotation(): (moment: string) => number {
  const counters = new Map<string, number>();
  return (moment) => {
    const n = counters.get(moment) ?? 0;
    counters.set(moment, n + 1);
    return n;
  };
}

export const autostartLitText = (project: string, turn: number) => AUTOSTART_LIT[turn % AUTOSTART_LIT.length](project);
export const appSuggestText = (app: string, project: string) => `${app} usually means ${project}. Switch?`;
export const idleReturnOfferText = (away: string) => `Away ${away}. Keep it or drop it?`;
/** The idle-return "kept" notice always takes the first of its texts. */
export const IDLE_RETURN_KEPT_TEXT = 'Kept. Back to it.';
export const idleReturnDroppedText = (away: string) => `Dropped ${away}.`;
