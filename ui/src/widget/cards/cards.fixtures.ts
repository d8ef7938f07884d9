// One message per moment as main builds it, with the context the widget draws it in, and what each
// looks like: the fixture the pure modules' tests share.
import { buildCoachMoment } from '../../services/coach/buildCoachMoment';
import { widgetMomentIds, type WidgetMomentId } from '../../services/widget/widgetChannel';
import type { InboxMessage } from '../inbox/widgetInbox';
import { colorLookup, type WidgetContext } from './widgetContext';

export const ARRIVAL = new Date(2026, 2, 4, 15, 30, 0).getTime();

export const CONTEXT: WidgetContext = {
  project: 'Writing',
  projectKnown: true,
  projectColor: '#4f7cff',
  sessionSeconds: 1500,
  totalSeconds: 3 * 3600,
  goalSeconds: 8 * 3600,
  activePct: 82,
  breakSeconds: 600,
  nowMs: ARRIVAL,
  timeFormat: '12h',
  expectedSeconds: 4 * 3600,
  colorOf: colorLookup([
    { name: 'Writing', color: '#4f7cff' },
    { name: 'Design', color: '#d14f8a' },
  ]),
  sample: true,
  idleMode: 'keep',
};

export function messageFor(moment: WidgetMomentId, over: Partial<InboxMessage> = {}): InboxMessage {
  const built = buildCoachMoment(moment, {
    project: 'Writing',
    otherProject: 'Design',
    app: 'Figma',
    todaySeconds: 3 * 3600,
    goalSeconds: 8 * 3600,
    sessionSeconds: 1500,
    activePercent: 82,
    awaySeconds: 360,
    weekByDay: { seconds: [3600, 7200, 0, 5400, 10800, 0, 0], today: 4 },
    checkInSinceMs: ARRIVAL - 15 * 60_000,
    timeFormat: '12h',
    now: ARRIVAL,
  });
  return { id: `m-${moment}`, deadlineAt: null, ...built, ...over } as InboxMessage;
}

export interface MomentFixture {
  moment: WidgetMomentId;
  look: 'toast' | 'card' | 'check-in-form';
  badge: string | null;
  line: string | null;
  visual: string | null;
}

const toast = (moment: WidgetMomentId): MomentFixture => ({ moment, look: 'toast', badge: null, line: null, visual: null });
const card = (moment: WidgetMomentId, badge: string, line: string | null, visual: string | null = null): MomentFixture => ({ moment, look: 'card', badge, line, visual });

export const MOMENT_FIXTURES: readonly MomentFixture[] = [
  { moment: 'check-in', look: 'check-in-form', badge: 'Check-in', line: 'A few words become a note on your Calendar.', visual: null },
  card('idle-return-offer', 'Away', 'Keep counts it as idle on Writing. Drop takes it off today.', 'away'),
  card('app-suggest', 'Suggestion', 'Three minutes in Figma while you track Writing.', 'app'),
  card('idle', 'Idle', 'Idle time stays on Writing. Nothing pauses.'),
  card('break-over', 'Break', 'The next focus block starts in 5 seconds.', 'ring'),
  toast('autostart-lit'),
  toast('session-hour'),
  toast('break-started'),
  toast('break-left'),
  toast('goal-halfway'),
  card('goal-reached', 'Goal', 'The candle burns down with your day. Rest well.', 'ring'),
  toast('goal-exceeded'),
  card('pacing-behind', 'Pace', 'Just a nudge, once a day. Never while you are away.', 'pace'),
  toast('schedule-not-tracking'),
  card('not-tracking', 'Not tracking', 'Start picks up Writing.'),
  toast('working-glance'),
  card('reset', 'Break', 'A few minutes away from the screen keeps the next block sharp.', 'ring'),
  toast('block-done'),
  card('end-of-day', 'End of day', 'Stopped past your workday. See you tomorrow.', 'figures'),
  card('week', 'Your week', 'Your Friday summary. The Dashboard has the rest.', 'week'),
  card('block-start', 'Calendar', 'From your plan on the Calendar. One tap starts it.', 'sample'),
  card('block-over', 'Calendar', 'Nothing is forced. Keep going if you are in the flow.', 'sample'),
  card('estimate', 'Estimate', 'Refine the estimate on the Board, or keep going.', 'sample'),
  card('meeting', 'Meeting', 'From your connected calendar. Tracked time stays yours.', 'sample'),
];

export const EVERY_MOMENT: readonly WidgetMomentId[] = widgetMomentIds;
