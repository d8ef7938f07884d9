// The words and figures the question steps' illustrations show, read off the answers. Kept apart
// from the drawings so each can be checked as text.
import { BILLABLE_STYLES, DAY_CHOICES, type SourceId } from '../model/choices';
import type { JourneyAnswers } from '../model/answers';
import { dailyGoalHours, effectiveBilling, parseRate } from '../model/derived';

export type SnippetKind = 'message' | 'search' | 'video' | 'tall-video' | 'lines' | 'upvote' | 'chat' | 'mail' | 'none';

export interface SourceSceneText {
  kind: string;
  snippet: SnippetKind;
  texts: string[];
  caption: string;
}

const SOURCE_SCENES: Record<SourceId, Omit<SourceSceneText, 'caption'>> = {
  friend: { kind: 'Message', snippet: 'message', texts: ['This is the tracker I told you about.'] },
  google: { kind: 'Search', snippet: 'search', texts: ['zendaro time tracker'] },
  youtube: { kind: 'Video', snippet: 'video', texts: [] },
  tiktok: { kind: 'Video', snippet: 'tall-video', texts: [] },
  instagram: { kind: 'Post', snippet: 'lines', texts: [] },
  linkedin: { kind: 'Post', snippet: 'lines', texts: [] },
  x: { kind: 'Post', snippet: 'lines', texts: [] },
  reddit: { kind: 'Post', snippet: 'lines', texts: [] },
  producthunt: { kind: 'Launch', snippet: 'upvote', texts: ['Upvote'] },
  ai: { kind: 'Chat', snippet: 'chat', texts: ['A time tracker that follows my apps?', 'Zendaro might fit. Here’s the link.'] },
  newsletter: { kind: 'Email', snippet: 'mail', texts: ['Tools we tried this week', 'A desktop time tracker worth a look.'] },
  other: { kind: 'Link', snippet: 'lines', texts: [] },
};

export function sourceSceneText(source: JourneyAnswers['source']): SourceSceneText {
  if (source === '') return { kind: 'Link', snippet: 'none', texts: [], caption: 'However you found me, welcome.' };
  return { ...SOURCE_SCENES[source], caption: 'And here you are.' };
}

export const SAMPLE_PROJECT_COLORS = ['#51D982', '#4C93FF', '#C77D4C'] as const;
export const SAMPLE_PROJECT_TIMES = ['2h 10m', '1h 25m', '40m'] as const;

const ROLE_PROJECTS: Record<string, readonly [string, string, string]> = {
  'Software / engineering': ['API release', 'Code review', 'Bug fixes'],
  Design: ['Brand refresh', 'Client website', 'Design system'],
  Product: ['Roadmap', 'User interviews', 'Launch prep'],
  Marketing: ['Spring campaign', 'Content calendar', 'Reporting'],
  'Writing / content': ['Articles', 'Newsletter', 'Edits'],
  'Sales / consulting': ['Client calls', 'Proposals', 'Follow-ups'],
  Creator: ['Filming', 'Editing', 'Scripts'],
  'Something else': ['Main project', 'Side project', 'Admin'],
};
const NO_ROLE_PROJECTS = ['Your first project', 'Another project', 'One more'] as const;

const STYLE_LINES: Record<string, string> = {
  Employee: 'Your company\'s projects',
  Freelancer: 'Clients, with hourly rates',
  'Agency / studio owner': 'Clients, rates and projects',
  Founder: 'Everything your company needs',
  Student: 'Courses and projects',
};

export interface WorkspacePreviewText {
  role: string;
  line: string;
  projects: readonly string[];
  billable: boolean;
}

export function workspacePreviewText(answers: Pick<JourneyAnswers, 'role' | 'style'>): WorkspacePreviewText {
  return {
    role: answers.role === '' ? 'Made for your work' : answers.role,
    line: answers.style === '' ? 'Pick a role and how you work' : STYLE_LINES[answers.style],
    projects: answers.role === '' ? NO_ROLE_PROJECTS : ROLE_PROJECTS[answers.role],
    billable: (BILLABLE_STYLES as readonly string[]).includes(answers.style),
  };
}

/** Up to two decimals, trailing zeros dropped. */
export function hoursFigure(hours: number): string {
  return String(Math.round(hours * 100) / 100);
}

export interface WeekCardText {
  goal: string;
  week: string;
  /** One per weekday in week order: its letter and how full its bar is (0 to 1). */
  bars: { letter: string; fill: number }[];
}

export function weekCardText(answers: Pick<JourneyAnswers, 'start' | 'end' | 'days'>): WeekCardText {
  const goal = dailyGoalHours(answers);
  const count = DAY_CHOICES.filter((day) => answers.days.includes(day.id)).length;
  return {
    goal: `${hoursFigure(goal)}${goal === 1 ? ' hour' : ' hours'} a day`,
    week: `${hoursFigure(goal * count)}h a week, across ${count} ${count === 1 ? 'day' : 'days'}`,
    bars: DAY_CHOICES.map((day) => ({ letter: day.label[0], fill: answers.days.includes(day.id) ? Math.min(1, goal / 12) : 0 })),
  };
}

/** The currency's narrow symbol ("$", "€"), or its code where the platform has none. */
export function currencySymbol(currency: string): string {
  try {
    const parts = new Intl.NumberFormat('en', { style: 'currency', currency, currencyDisplay: 'narrowSymbol' }).formatToParts(0);
    return parts.find((part) => part.type === 'currency')?.value ?? currency;
  } catch {
    return currency;
  }
}

const wholeAmount = (value: number) => Math.round(value).toLocaleString('en');

/** The project node's billing tag on the project step. */
export function billingTag(answers: JourneyAnswers): string {
  const billing = effectiveBilling(answers);
  const rate = parseRate(answers);
  const symbol = currencySymbol(answers.currency);
  if (billing === 'fixed') return `Fixed · ${symbol}${wholeAmount(rate !== null && rate > 0 ? rate : 0)}`;
  if (billing === 'hourly') return rate !== null && rate > 0 ? `${symbol}${wholeAmount(rate)}/h` : 'Hourly';
  return 'Non-billable';
}

export function versusLabel(tracker: JourneyAnswers['tracker']): { label: string; brand: string | null } {
  switch (tracker) {
    case 'toggltrack':
      return { label: 'Toggl Track', brand: tracker };
    case 'clockify':
      return { label: 'Clockify', brand: tracker };
    case 'harvest':
      return { label: 'Harvest', brand: tracker };
    case 'googlesheets':
      return { label: 'A spreadsheet', brand: tracker };
    case 'other':
      return { label: 'Your current tool', brand: null };
    default:
      return { label: 'A manual timer', brand: null };
  }
}
