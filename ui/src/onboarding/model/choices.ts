// What each journey question offers. Ids (or, for roles and styles, the texts) are what the answers
// store; labels are shown. A choice without an icon shows the brand logo of its id.

export type ChoiceTone = 'good' | 'info' | 'warn' | 'muted' | 'accent';

export interface JourneyChoice<Id extends string = string> {
  id: Id;
  label: string;
  icon?: string;
  tone?: ChoiceTone;
}

export const SOURCE_CHOICES = [
  { id: 'friend', label: 'A friend', icon: 'users', tone: 'good' },
  { id: 'google', label: 'Google' },
  { id: 'youtube', label: 'YouTube' },
  { id: 'tiktok', label: 'TikTok' },
  { id: 'instagram', label: 'Instagram' },
  { id: 'linkedin', label: 'LinkedIn' },
  { id: 'x', label: 'X' },
  { id: 'reddit', label: 'Reddit' },
  { id: 'producthunt', label: 'Product Hunt' },
  { id: 'ai', label: 'An AI chat', icon: 'message-circle', tone: 'info' },
  { id: 'newsletter', label: 'A newsletter', icon: 'mail', tone: 'warn' },
  { id: 'other', label: 'Somewhere else', icon: 'ellipsis', tone: 'muted' },
] as const satisfies readonly JourneyChoice[];
export type SourceId = (typeof SOURCE_CHOICES)[number]['id'];

/** The sources that go on to ask which channel. */
export const CHANNEL_SOURCES: readonly SourceId[] = ['youtube', 'tiktok', 'instagram', 'ai', 'newsletter', 'other'];

export const INTENT_CHOICES = [
  { id: 'time', label: 'See where time goes', icon: 'clock' },
  { id: 'focus', label: 'Focus and rest on time', icon: 'target' },
  { id: 'billing', label: 'Keep client hours clear', icon: 'briefcase' },
  { id: 'planning', label: 'Plan my work', icon: 'calendar', soon: true },
] as const satisfies readonly (JourneyChoice & { soon?: boolean })[];
export type IntentId = (typeof INTENT_CHOICES)[number]['id'];

export const ROLES = [
  'Software / engineering',
  'Design',
  'Product',
  'Marketing',
  'Writing / content',
  'Sales / consulting',
  'Creator',
  'Something else',
] as const;
export type Role = (typeof ROLES)[number];

export const WORK_STYLES = ['Employee', 'Freelancer', 'Agency / studio owner', 'Founder', 'Student'] as const;
export type WorkStyle = (typeof WORK_STYLES)[number];
export const BILLABLE_STYLES: readonly WorkStyle[] = ['Freelancer', 'Agency / studio owner'];

export const TRACKER_CHOICES = [
  { id: 'nothing', label: 'Nothing yet', icon: 'clock', tone: 'muted' },
  { id: 'toggltrack', label: 'Toggl Track' },
  { id: 'clockify', label: 'Clockify' },
  { id: 'harvest', label: 'Harvest' },
  { id: 'timedoctor', label: 'Time Doctor' },
  { id: 'hubstaff', label: 'Hubstaff' },
  { id: 'rescuetime', label: 'RescueTime' },
  { id: 'rize', label: 'Rize' },
  { id: 'googlesheets', label: 'Spreadsheet' },
  { id: 'other', label: 'Something else', icon: 'ellipsis', tone: 'muted' },
] as const satisfies readonly JourneyChoice[];
export type TrackerId = (typeof TRACKER_CHOICES)[number]['id'];

export const REASONS = [
  'Too manual',
  'Too messy',
  'Didn’t help me improve',
  'Too expensive',
  'Felt like surveillance',
  'Just exploring',
] as const;
export type Reason = (typeof REASONS)[number];

export const PLANNER_CHOICES = [
  { id: 'trello', label: 'Trello' },
  { id: 'monday', label: 'Monday' },
  { id: 'asana', label: 'Asana' },
  { id: 'clickup', label: 'ClickUp' },
  { id: 'notion', label: 'Notion' },
  { id: 'jira', label: 'Jira' },
  { id: 'linear', label: 'Linear' },
  { id: 'todoist', label: 'Todoist' },
  { id: 'paper', label: 'Paper & notes', icon: 'file-text', tone: 'accent' },
  { id: 'nothing', label: 'Nothing yet', icon: 'minus', tone: 'muted' },
] as const satisfies readonly JourneyChoice[];
export type PlannerId = (typeof PLANNER_CHOICES)[number]['id'];

export const FRUSTRATION_CHOICES = [
  { id: 'focus', label: 'Losing focus', icon: 'target' },
  { id: 'start', label: 'Forgetting to start', icon: 'play' },
  { id: 'overwork', label: 'Working without breaks', icon: 'coffee' },
  { id: 'visibility', label: 'Where did the day go?', icon: 'clock' },
  { id: 'billing', label: 'Proving my billable hours', icon: 'briefcase' },
  { id: 'procrastination', label: 'Putting things off', icon: 'timer' },
] as const satisfies readonly JourneyChoice[];
export type FrustrationId = (typeof FRUSTRATION_CHOICES)[number]['id'];

export interface TelemetryFlags {
  anonymous_usage: boolean;
  crash_reporting: boolean;
}

export const PRIVACY_CHOICES = [
  {
    id: 'private',
    title: 'Keep it to myself',
    note: 'My hours sync only to my own account.',
    icon: 'lock-keyhole',
    tone: 'good',
    flags: { anonymous_usage: false, crash_reporting: false },
  },
  {
    id: 'improve',
    title: 'Help improve Zendaro',
    note: 'Share anonymous feature use and crash reports.',
    icon: 'chart',
    tone: 'info',
    flags: { anonymous_usage: true, crash_reporting: true },
  },
] as const satisfies readonly {
  id: string;
  title: string;
  note: string;
  icon: string;
  tone: ChoiceTone;
  flags: TelemetryFlags;
}[];
export type PrivacyId = (typeof PRIVACY_CHOICES)[number]['id'];

export const DAY_CHOICES = [
  { id: 'monday', label: 'Mon' },
  { id: 'tuesday', label: 'Tue' },
  { id: 'wednesday', label: 'Wed' },
  { id: 'thursday', label: 'Thu' },
  { id: 'friday', label: 'Fri' },
  { id: 'saturday', label: 'Sat' },
  { id: 'sunday', label: 'Sun' },
] as const;
export type DayId = (typeof DAY_CHOICES)[number]['id'];

export const BILLING_CHOICES = [
  { id: 'none', title: 'Non-billable', hint: 'Track time without earnings.' },
  { id: 'hourly', title: 'Hourly rate', hint: 'Earnings follow billable hours.' },
  { id: 'fixed', title: 'Fixed price', hint: 'One flat price for the project.' },
] as const;
export type BillingId = (typeof BILLING_CHOICES)[number]['id'];

export const PROJECT_PALETTE = ['#C77D4C', '#D9A566', '#51D982', '#4C93FF', '#F5B73B', '#EF4C45'] as const;

const WORTH_PRESETS: Readonly<Record<string, readonly number[]>> = {
  JPY: [2000, 3000, 5000, 8000, 12000],
  INR: [500, 1000, 2000, 3500, 5000],
  PKR: [1000, 2000, 3500, 5000, 8000],
  SEK: [200, 350, 500, 750, 1000],
  BRL: [50, 100, 150, 250, 400],
  AED: [75, 125, 200, 300, 450],
};
const COMMON_WORTH_PRESETS: readonly number[] = [20, 30, 50, 75, 100];

/** The amounts an hour the savings step offers in that currency. */
export function worthPresetsFor(currency: string): readonly number[] {
  return Object.prototype.hasOwnProperty.call(WORTH_PRESETS, currency) ? WORTH_PRESETS[currency] : COMMON_WORTH_PRESETS;
}

export function defaultWorthFor(currency: string): number {
  return worthPresetsFor(currency)[1];
}

const ids = <T extends { id: string }>(list: readonly T[]): ReadonlySet<string> => new Set(list.map((c) => c.id));
export const SOURCE_IDS = ids(SOURCE_CHOICES);
export const INTENT_IDS = ids(INTENT_CHOICES);
export const TRACKER_IDS = ids(TRACKER_CHOICES);
export const PLANNER_IDS = ids(PLANNER_CHOICES);
export const FRUSTRATION_IDS = ids(FRUSTRATION_CHOICES);
export const PRIVACY_IDS = ids(PRIVACY_CHOICES);
export const BILLING_IDS = ids(BILLING_CHOICES);
