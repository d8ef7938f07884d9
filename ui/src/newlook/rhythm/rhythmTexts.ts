// The page's own texts, built from the engine's constants so a changed threshold reads right.
import {
  DAYS_FOR_A_NAME,
  NAME_DAY,
  TRACKED_DAY_MINUTES,
  WINDOW_DAYS,
} from '../../services/rhythm';

export const PAGE_EYEBROW = 'A little perspective';
export const PAGE_TITLE = 'Your rhythm';
export const PAGE_LEAD = 'A portrait of how your weeks tend to go.';
export const HOW_MADE_TITLE = 'How this is made';
export const HOW_MADE_LABEL = 'How this portrait is made';
export const HOW_MADE = [
  `Measured on your device from your last ${WINDOW_DAYS} days: your sessions, the apps in them, your projects and your notes.`,
  `Each card opens on its own tracked day, counted over all your time; a day counts once it holds ${TRACKED_DAY_MINUTES} active minutes. The name opens on day ${NAME_DAY}.`,
  'Keystroke, click and scroll counts are never used. Nothing here leaves your device.',
];
export const SHARE = 'Share';
export const SHARE_LOCKED = `Your portrait can be shared once its name appears, on tracked day ${NAME_DAY}`;
export const VIEWS_LABEL = 'Your rhythm views';
export const PORTRAIT_TAB = 'Portrait';
export const WEEK_TAB = 'Your week';
export const portraitWindowLine = (text: string) => `Last ${WINDOW_DAYS} days · ${text}`;
export const weekWindowLine = (text: string) => `Last 7 days · ${text}`;
export const FOOTER = 'Built from your own activity, on your device.';
export const EXPLORE = 'Explore time, projects & sessions';
export const BUSY_LABEL = 'Measuring your rhythm';

export const PROFILE_EYEBROW = 'Your rhythm';
export const SHAPING_TITLE = 'Your rhythm is taking shape';
export const SHAPING_TEXT = `Your name appears on tracked day ${NAME_DAY}. Until then nothing is named, and each tracked day opens something new below.`;
export const shapingChip = (trackedAll: number) => `${Math.min(trackedAll, NAME_DAY)} of ${NAME_DAY} tracked days`;
export const CHIPS_LABEL = `Measured over the last ${WINDOW_DAYS} days`;
export const daysChip = (tracked: number, windowDays: number) => `${tracked} of ${windowDays} days tracked`;
export const alsoChip = (name: string) => `Also ${name}`;
export const FEW_TITLE = 'Not enough recent days';
export const FEW_SIGNATURE = 'Too few recent days to name a pattern.';
export const FEW_TEXT = `A name needs at least ${DAYS_FOR_A_NAME} tracked days in the last ${WINDOW_DAYS}. Track a few more and it comes back.`;
export const FOOTNOTE = 'A name for a pattern we measured, not a personality test.';
export const whyTitle = (name: string) => `Why "${name}"`;
export const WHY_LABEL = 'Why this name';
export const HOW_CHOSEN = 'How a name is chosen';
export const HOW_CHOSEN_TEXT = `Twelve patterns, each with a published rule. A name appears from your ${NAME_DAY}th tracked day, when a rule holds over at least ${DAYS_FOR_A_NAME} tracked days in the last ${WINDOW_DAYS}. The one it clears most widely shows; up to two more that also hold are listed. No name rewards long days, idle time or weekend work.`;

export const NEXT_UNLOCK = 'Next unlock';
export const nextDayLine = (day: number, text: string) => `Day ${day} · ${text}`;
export const soFarLine = (trackedAll: number) =>
  `${trackedAll} tracked ${trackedAll === 1 ? 'day' : 'days'} so far. A day counts once it holds ${TRACKED_DAY_MINUTES} active minutes.`;
export const ALL_OPEN = 'Everything is open';
export const ALL_OPEN_TEXT = `Every card keeps measuring your last ${WINDOW_DAYS} days, so the numbers move with you.`;

export const opensOn = (day: number) => `Opens on tracked day ${day}`;
export const towardLabel = (title: string) => `Tracked days toward ${title.toLowerCase()}`;
export const lockedLabel = (title: string, text: string) => `${title}: ${text.toLowerCase()}`;
export const WEEK_HEADING = 'Seven days, side by side';

/** The cards below the top row, in page order; the peak card's title names the place too. */
export const CARD_ORDER = ['apps', 'week', 'hours', 'stretch', 'breaks', 'ritual', 'context', 'peak', 'projects', 'weekday', 'notes', 'guess'] as const;
export const CARD_TITLES: Record<string, string> = { peak: 'Peak time & place' };
