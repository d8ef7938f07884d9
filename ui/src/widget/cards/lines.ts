// The explaining line under a card's text, per moment, worded from the widget's context.
import { readAppSuggestion } from '../../services/coach/readBack';
import type { WidgetContext } from './widgetContext';

/** "<project>." with the full stop left off a cut name. */
export const projectSentenceEnd = (project: string) => (project.endsWith('…') ? project : `${project}.`);

type LineContext = Pick<WidgetContext, 'project' | 'projectKnown' | 'idleMode'>;

const FIXED: Readonly<Record<string, string>> = {
  'check-in': 'A few words become a note on your Calendar.',
  'break-over': 'The next focus block starts in 5 seconds.',
  'goal-reached': 'The candle burns down with your day. Rest well.',
  'pacing-behind': 'Just a nudge, once a day. Never while you are away.',
  reset: 'A few minutes away from the screen keeps the next block sharp.',
  'end-of-day': 'Stopped past your workday. See you tomorrow.',
  week: 'Your Friday summary. The Dashboard has the rest.',
  'block-start': 'From your plan on the Calendar. One tap starts it.',
  'block-over': 'Nothing is forced. Keep going if you are in the flow.',
  estimate: 'Refine the estimate on the Board, or keep going.',
  meeting: 'From your connected calendar. Tracked time stays yours.',
};

export function explainingLine(moment: string | null, text: string, c: LineContext): string | null {
  if (!moment) return null;
  if (Object.hasOwn(FIXED, moment)) return FIXED[moment]!;
  const project = projectSentenceEnd(c.project);
  switch (moment) {
    case 'not-tracking':
      return c.projectKnown ? `Start picks up ${project}` : 'Start lights the candle.';
    case 'idle-return-offer':
      return `Keep counts it as idle on ${project} Drop takes it off today.`;
    case 'app-suggest': {
      const read = readAppSuggestion(text);
      return read ? `Three minutes in ${read.app} while you track ${project}` : null;
    }
    case 'idle':
      if (c.idleMode === 'off') return `Idle stretches come off ${c.project} when you're back.`;
      if (c.idleMode === 'ask') return "Nothing pauses. When you're back, keep it or drop it.";
      return `Idle time stays on ${project} Nothing pauses.`;
    default:
      return null;
  }
}
