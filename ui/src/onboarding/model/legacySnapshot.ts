// Reads the answers of a version-3 snapshot (an earlier journey's keys and choice words) into the
// current answers' keys; `normalizeAnswers` bounds the result afterwards.
import { DEFAULT_PROJECT_COLOR } from './answers';
import { firstWord } from './names';
import { asRecord, trimmedText } from './text';
import type { StepId } from './steps';

export const V3_STEP_MAP: Readonly<Record<string, StepId>> = {
  source: 'source',
  intent: 'help',
  work: 'work',
  tools: 'tracker',
  permissions: 'privacy',
  project: 'project',
  rhythm: 'schedule',
  day: 'schedule',
  practice: 'timer',
  ready: 'recap',
};

const SOURCE_MAP: Readonly<Record<string, { source: string; channel?: string }>> = {
  friend: { source: 'friend' },
  search: { source: 'google' },
  youtube: { source: 'youtube' },
  social: { source: 'other', channel: 'Social media' },
  community: { source: 'other', channel: 'A community' },
  other: { source: 'other' },
};

const INTENT_MAP: Readonly<Record<string, string>> = { time: 'time', focus: 'focus', billing: 'billing', balance: 'focus' };

const ROLE_MAP: Readonly<Record<string, string>> = {
  'software & engineering': 'Software / engineering',
  'software / engineering': 'Software / engineering',
  design: 'Design',
  product: 'Product',
  marketing: 'Marketing',
  'writing & content': 'Writing / content',
  'writing / content': 'Writing / content',
  consulting: 'Sales / consulting',
  'sales / consulting': 'Sales / consulting',
  creator: 'Creator',
  operations: 'Something else',
  'something else': 'Something else',
  other: 'Something else',
};

const STYLE_MAP: Readonly<Record<string, string>> = {
  'as a freelancer': 'Freelancer',
  freelancer: 'Freelancer',
  'with a team': 'Employee',
  employee: 'Employee',
  'running a business': 'Founder',
  founder: 'Founder',
  'as a student': 'Student',
  student: 'Student',
  studying: 'Student',
  'agency / studio owner': 'Agency / studio owner',
};

const TOOL_MAP: Readonly<Record<string, string>> = {
  'not yet': 'nothing',
  'notes or a spreadsheet': 'googlesheets',
  'toggl track': 'toggltrack',
  clockify: 'clockify',
  rescuetime: 'rescuetime',
  'another tool': 'other',
};

const FRICTION_MAP: Readonly<Record<string, string>> = {
  switching: 'focus',
  overwork: 'overwork',
  visibility: 'visibility',
  estimates: 'billing',
  'staying-focused': 'focus',
  overworking: 'overwork',
  'losing-track': 'visibility',
  procrastination: 'procrastination',
};

function exact(map: Readonly<Record<string, string>>, value: unknown): string | undefined {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(map, value) ? map[value] : undefined;
}

function loose(map: Readonly<Record<string, string>>, value: unknown): string | undefined {
  return typeof value === 'string' ? exact(map, value.trim().toLowerCase()) : undefined;
}

/** The earlier journey's and questionnaire's words for a role, style, tool or friction, read loosely. */
export const mapV3Role = (value: unknown) => loose(ROLE_MAP, value);
export const mapV3Style = (value: unknown) => loose(STYLE_MAP, value);
export const mapV3Tool = (value: unknown) => loose(TOOL_MAP, value);
export const mapV3Friction = (value: unknown) => loose(FRICTION_MAP, value);

export function mapV3Step(step: unknown): StepId | null {
  return typeof step === 'string' && Object.prototype.hasOwnProperty.call(V3_STEP_MAP, step) ? V3_STEP_MAP[step] : null;
}

/** The version-3 answers in the current keys, not yet bounded. */
export function convertV3Answers(saved: unknown): Record<string, unknown> {
  const v3 = asRecord(saved);
  const source =
    typeof v3.source === 'string' && Object.prototype.hasOwnProperty.call(SOURCE_MAP, v3.source)
      ? SOURCE_MAP[v3.source]
      : undefined;
  const intent = exact(INTENT_MAP, v3.intent);
  const friction = loose(FRICTION_MAP, v3.friction);
  const workspace = trimmedText(v3.workspace, 60);
  const projectId = typeof v3.projectId === 'string' && v3.projectId !== '' ? v3.projectId : null;
  const color =
    typeof v3.projectColor === 'string' && v3.projectColor.toLowerCase() !== '#55c795'
      ? v3.projectColor
      : DEFAULT_PROJECT_COLOR;
  let billing = '';
  if (v3.billingMethod === 'hourly') billing = 'hourly';
  else if (projectId !== null && v3.billingMethod === 'none') billing = 'none';
  return {
    firstName: firstWord(v3.name),
    source: source?.source ?? '',
    channel: trimmedText(v3.channel, 120) || (source?.channel ?? ''),
    intents: intent ? [intent] : [],
    role: loose(ROLE_MAP, v3.role) ?? '',
    style: loose(STYLE_MAP, v3.workStyle) ?? loose(STYLE_MAP, v3.role) ?? '',
    tracker: loose(TOOL_MAP, v3.tool) ?? '',
    frustrations: friction ? [friction] : [],
    consent: v3.consent,
    consentVersion: v3.consentVersion,
    days: v3.days,
    start: v3.start,
    end: v3.end,
    rate: v3.rate,
    practiceSeconds: v3.practiceSeconds,
    workspaceName: workspace === 'My workspace' ? '' : workspace,
    project: v3.projectName,
    color,
    projectId,
    billing,
  };
}
