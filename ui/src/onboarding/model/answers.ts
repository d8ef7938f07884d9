// The journey's answers record: its defaults and the bounded read-back of a saved one. Its keys are
// a stored format (saved whole in every snapshot), so fields are only ever added.
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import {
  BILLING_IDS,
  CHANNEL_SOURCES,
  DAY_CHOICES,
  FRUSTRATION_CHOICES,
  INTENT_CHOICES,
  PLANNER_IDS,
  PRIVACY_IDS,
  REASONS,
  ROLES,
  SOURCE_IDS,
  TRACKER_IDS,
  WORK_STYLES,
  type BillingId,
  type DayId,
  type FrustrationId,
  type IntentId,
  type PlannerId,
  type PrivacyId,
  type Reason,
  type Role,
  type SourceId,
  type TrackerId,
  type WorkStyle,
} from './choices';
import { MAX_FIRST_NAME } from './names';
import { asRecord, cutText, trimmedText } from './text';

export const PRACTICE_SECONDS = 15;
export const DEFAULT_DAYS: readonly DayId[] = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'];
export const DEFAULT_START = '09:00';
export const DEFAULT_END = '17:00';
export const TIME_STEP_MINUTES = 15;
export const LATEST_START_MINUTES = 1410;
export const EARLIEST_END_MINUTES = 15;
export const LATEST_END_MINUTES = 1425;
export const DEFAULT_PROJECT_NAME = 'Personal Projects';
export const DEFAULT_PROJECT_COLOR = '#51D982';
export const SLIPPING_MAX = 180;
export const SLIPPING_STEP = 5;
export const DEFAULT_SLIPPING = 60;
export const DEFAULT_WORTH = 30;
export const WORTH_CEILING = 1000000;
export const MAX_PRACTICE_SECONDS = 86400;
const MAX_CHANNEL = 120;
const MAX_WORKSPACE_NAME = 60;
const MAX_PROJECT_TEXT = 80;
const MAX_PROJECT_ID = 200;
const MAX_RATE_TEXT = 12;
const MAX_REVEAL = 4;
const MAX_WIDGET = 3;

export interface LessonAnswers {
  reveal: number;
  lit: boolean;
  widget: number;
  shortcutDone: boolean;
}

export interface JourneyAnswers {
  firstName: string;
  askName: boolean;
  source: SourceId | '';
  channel: string;
  intents: IntentId[];
  role: Role | '';
  style: WorkStyle | '';
  tracker: TrackerId | '';
  reason: Reason | '';
  planner: PlannerId | '';
  frustrations: FrustrationId[];
  privacy: PrivacyId | '';
  consent: boolean;
  consentVersion: string;
  days: DayId[];
  start: string;
  end: string;
  workspaceName: string;
  workspaceType: 'personal' | 'team' | '';
  project: string;
  client: string;
  color: string;
  projectId: string | null;
  billing: BillingId | '';
  rate: string;
  currency: string;
  practiceSeconds: number;
  lesson: LessonAnswers;
  slipping: number;
  worth: number;
  worthSet: boolean;
}

const CURRENCY = /^[A-Z]{3}$/;
const COLOR = /^#[0-9a-fA-F]{6}$/;
const CLOCK = /^([01]\d|2[0-3]):([0-5]\d)$/;
const DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;

/** Minutes after midnight of exactly "HH:MM" (trimmed); null for anything else. */
export function readClockMinutes(value: unknown): number | null {
  if (typeof value !== 'string') return null;
  const match = CLOCK.exec(value.trim());
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

export function formatClock(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  return `${String(hours).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

/** A day id from its id or short label, any case; null for anything else. */
export function readDay(value: unknown): DayId | null {
  if (typeof value !== 'string') return null;
  const text = value.trim().toLowerCase();
  const day = DAY_CHOICES.find((choice) => choice.id === text || choice.label.toLowerCase() === text);
  return day ? day.id : null;
}

/** A plain decimal number text; null when empty or not a finite number. */
export function readNumberText(value: string): number | null {
  const text = value.trim();
  if (!DECIMAL.test(text)) return null;
  const number = Number(text);
  return Number.isFinite(number) ? number : null;
}

function snappedClock(value: unknown, fallback: string, min: number, max: number): string {
  const minutes = readClockMinutes(value);
  if (minutes === null) return fallback;
  const snapped = Math.round(minutes / TIME_STEP_MINUTES) * TIME_STEP_MINUTES;
  return formatClock(Math.min(max, Math.max(min, snapped)));
}

function cleanFirstName(value: unknown): string {
  return trimmedText(value, MAX_FIRST_NAME);
}

function ownedWorkspaceName(firstName: string): string {
  return firstName === '' ? '' : cutText(`${firstName}’s workspace`, MAX_WORKSPACE_NAME);
}

export function defaultAnswers(firstName: unknown = '', currency: unknown = 'USD'): JourneyAnswers {
  const name = cleanFirstName(firstName);
  return {
    firstName: name,
    askName: name === '',
    source: '',
    channel: '',
    intents: [],
    role: '',
    style: '',
    tracker: '',
    reason: '',
    planner: '',
    frustrations: [],
    privacy: '',
    consent: false,
    consentVersion: CONSENT_POLICY_VERSION,
    days: [...DEFAULT_DAYS],
    start: DEFAULT_START,
    end: DEFAULT_END,
    workspaceName: ownedWorkspaceName(name),
    workspaceType: '',
    project: DEFAULT_PROJECT_NAME,
    client: '',
    color: DEFAULT_PROJECT_COLOR,
    projectId: null,
    billing: '',
    rate: '',
    currency: typeof currency === 'string' && CURRENCY.test(currency) ? currency : 'USD',
    practiceSeconds: 0,
    lesson: { reveal: 0, lit: false, widget: 0, shortcutDone: false },
    slipping: DEFAULT_SLIPPING,
    worth: DEFAULT_WORTH,
    worthSet: false,
  };
}

const oneOf = <T extends string>(value: unknown, allowed: ReadonlySet<string> | readonly string[]): T | '' => {
  if (typeof value !== 'string') return '';
  const known = Array.isArray(allowed) ? allowed.includes(value) : (allowed as ReadonlySet<string>).has(value);
  return known ? (value as T) : '';
};

/** The known ids a saved list holds, in the order of their choice table. */
function knownIds<T extends string>(value: unknown, table: readonly { id: T }[]): T[] {
  if (!Array.isArray(value)) return [];
  return table.filter((choice) => value.includes(choice.id)).map((choice) => choice.id);
}

function readDays(value: unknown, fallback: readonly DayId[]): DayId[] {
  if (!Array.isArray(value)) return [...fallback];
  const chosen = new Set(value.map(readDay));
  return DAY_CHOICES.filter((day) => chosen.has(day.id)).map((day) => day.id);
}

function readRate(value: unknown, billing: string): string {
  if (billing === 'none') return '';
  if (typeof value === 'number') return Number.isFinite(value) && value >= 0 ? String(value) : '';
  if (typeof value !== 'string') return '';
  const text = cutText(value.trim(), MAX_RATE_TEXT);
  const number = readNumberText(text);
  return number !== null && number >= 0 ? text : '';
}

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const integerWithin = (value: unknown, max: number): number =>
  Number.isInteger(value) && (value as number) >= 0 && (value as number) <= max ? (value as number) : 0;

/** Consent versions are opaque: compared exactly once trimmed. */
export function isCurrentConsentVersion(version: unknown): boolean {
  return typeof version === 'string' && version.trim() === CONSENT_POLICY_VERSION;
}

/**
 * A clean answers record from whatever was saved: every field bounded and within its table, the
 * missing or unreadable ones from a fresh record for the same account name and currency.
 */
export function normalizeAnswers(saved: unknown, firstName: unknown = '', currency: unknown = 'USD'): JourneyAnswers {
  const fresh = defaultAnswers(firstName, currency);
  const raw = asRecord(saved);
  const name = cleanFirstName(raw.firstName) || fresh.firstName;
  const source = oneOf<SourceId>(raw.source, SOURCE_IDS);
  const tracker = oneOf<TrackerId>(raw.tracker, TRACKER_IDS);
  const billing = oneOf<BillingId>(raw.billing, BILLING_IDS);
  const practiceSeconds =
    isFiniteNumber(raw.practiceSeconds) && raw.practiceSeconds >= 0 && raw.practiceSeconds <= MAX_PRACTICE_SECONDS
      ? raw.practiceSeconds
      : 0;
  const lesson = asRecord(raw.lesson);
  const slipping = raw.slipping;
  const worth = raw.worth;
  return {
    firstName: name,
    askName: raw.askName === true || name === '',
    source,
    channel: (CHANNEL_SOURCES as readonly string[]).includes(source) ? trimmedText(raw.channel, MAX_CHANNEL) : '',
    intents: knownIds<IntentId>(raw.intents, INTENT_CHOICES),
    role: oneOf<Role>(raw.role, ROLES),
    style: oneOf<WorkStyle>(raw.style, WORK_STYLES),
    tracker,
    reason: tracker !== '' && tracker !== 'nothing' ? oneOf<Reason>(raw.reason, REASONS) : '',
    planner: oneOf<PlannerId>(raw.planner, PLANNER_IDS),
    frustrations: knownIds<FrustrationId>(raw.frustrations, FRUSTRATION_CHOICES),
    privacy: oneOf<PrivacyId>(raw.privacy, PRIVACY_IDS),
    consent: raw.consent === true && isCurrentConsentVersion(raw.consentVersion),
    consentVersion: CONSENT_POLICY_VERSION,
    days: readDays(raw.days, fresh.days),
    start: snappedClock(raw.start, DEFAULT_START, 0, LATEST_START_MINUTES),
    end: snappedClock(raw.end, DEFAULT_END, EARLIEST_END_MINUTES, LATEST_END_MINUTES),
    workspaceName: typeof raw.workspaceName === 'string' ? cutText(raw.workspaceName, MAX_WORKSPACE_NAME) : '',
    workspaceType: oneOf<'personal' | 'team'>(raw.workspaceType, ['personal', 'team']),
    project: typeof raw.project === 'string' ? cutText(raw.project, MAX_PROJECT_TEXT) : fresh.project,
    client: typeof raw.client === 'string' ? cutText(raw.client, MAX_PROJECT_TEXT) : '',
    color: typeof raw.color === 'string' && COLOR.test(raw.color) ? raw.color : fresh.color,
    projectId:
      typeof raw.projectId === 'string' && raw.projectId.trim() !== '' ? cutText(raw.projectId, MAX_PROJECT_ID) : null,
    billing,
    rate: readRate(raw.rate, billing),
    currency: typeof raw.currency === 'string' && CURRENCY.test(raw.currency) ? raw.currency : fresh.currency,
    practiceSeconds,
    lesson: {
      reveal: integerWithin(lesson.reveal, MAX_REVEAL),
      lit: lesson.lit === true || practiceSeconds > 0,
      widget: integerWithin(lesson.widget, MAX_WIDGET),
      shortcutDone: lesson.shortcutDone === true,
    },
    slipping:
      isFiniteNumber(slipping) && slipping >= 0 && slipping <= SLIPPING_MAX && slipping % SLIPPING_STEP === 0
        ? slipping
        : DEFAULT_SLIPPING,
    worth: isFiniteNumber(worth) && worth >= 0 && worth <= WORTH_CEILING ? worth : DEFAULT_WORTH,
    worthSet: raw.worthSet === true,
  };
}
