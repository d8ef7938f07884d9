// The dashboard's one front-end form of projects and clients, with the "Unassigned" pseudo-project
// for time without a project. Module state: the current lists, their indexes, the currency and the
// billing settings, set by the data hooks and read by the pure aggregations.
import { formatDateKey } from '../../services/dateKeys';
import { UNASSIGNED_PROJECT_ID } from '../../services/timeline/sessionAdapter';

export const DEFAULT_PROJECT_COLOR = '#99958e';
export const DEFAULT_CURRENCY = 'USD';

export type Billing = 'none' | 'hourly' | 'fixed';

export interface ProjectRecord {
  id: string;
  name: string;
  color: string;
  description: string;
  billing: Billing;
  rate: number;
  fee: number;
  currency: string;
  status: 'Active' | 'Archived';
  archived: string | null;
  created: string | null;
  orgId: null;
  org: null;
  clientId: string | null;
  client: string | null;
  people: string[];
  real: boolean;
  appStatus: string;
  raw?: Record<string, unknown>;
}

export interface ClientRecord {
  id: string;
  name: string;
  contact: string;
  email: string;
  notes: string;
  rate: number;
  status: 'Active' | 'Archived';
  archived: string | null;
  created: string | null;
  initials: string;
  raw?: Record<string, unknown>;
}

export interface BillingSettings {
  billIdle: boolean;
}

export const UNASSIGNED_PROJECT: Readonly<ProjectRecord> = Object.freeze({
  id: UNASSIGNED_PROJECT_ID,
  name: 'Unassigned',
  color: DEFAULT_PROJECT_COLOR,
  description: 'Time that has not been assigned to a project.',
  billing: 'none',
  rate: 0,
  fee: 0,
  currency: DEFAULT_CURRENCY,
  status: 'Active',
  archived: null,
  created: null,
  orgId: null,
  org: null,
  clientId: null,
  client: null,
  people: Object.freeze([]) as unknown as string[],
  real: false,
  appStatus: 'unassigned',
});

type Row = Record<string, unknown>;

const textOf = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

function dayKeyOf(value: unknown): string | null {
  if (typeof value !== 'string' || !value) return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? formatDateKey(ms) : null;
}

function numeric(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

let projects: ProjectRecord[] = [];
let projectIndex = new Map<string, ProjectRecord>();
let currency = DEFAULT_CURRENCY;
let clientIndex = new Map<string, ClientRecord>();
let billing: BillingSettings = { billIdle: true };

const WORD_CHAR = /[\p{L}\p{N}]/u;

function wordChars(word: string, count: number): string {
  let out = '';
  for (const ch of word) {
    if (out.length >= count) break;
    if (WORD_CHAR.test(ch)) out += ch;
  }
  return out;
}

export function clientInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  if (words.length === 1) return wordChars(words[0]!, 2).toUpperCase();
  return (wordChars(words[0]!, 1) + wordChars(words[words.length - 1]!, 1)).toUpperCase();
}

export function toClientRecord(row: Row): ClientRecord {
  const archived = row.status === 'archived';
  const rate = typeof row.default_rate === 'number' && row.default_rate > 0 ? row.default_rate : 0;
  const name = textOf(row.name);
  return {
    id: textOf(row.id),
    name,
    contact: textOf(row.contact_name),
    email: textOf(row.email),
    notes: textOf(row.notes),
    rate,
    status: archived ? 'Archived' : 'Active',
    archived: archived ? dayKeyOf(row.archived_at) : null,
    created: dayKeyOf(row.created_at),
    initials: clientInitials(name),
    raw: row,
  };
}

export function toProjectRecord(row: Row, withCurrency: string = currency): ProjectRecord {
  const method = row.billing_method;
  const billingOf: Billing = method === 'hourly' || method === 'fixed' ? method : 'none';
  const rate = numeric(row.rate);
  const stored = textOf(row.status);
  const clientId = typeof row.client_id === 'string' && row.client_id ? row.client_id : null;
  const client = clientId ? clientIndex.get(clientId) : undefined;
  return {
    id: textOf(row.id),
    name: textOf(row.name),
    color: textOf(row.color) || DEFAULT_PROJECT_COLOR,
    description: textOf(row.description),
    billing: billingOf,
    rate: billingOf === 'hourly' ? rate : 0,
    fee: billingOf === 'fixed' ? rate : 0,
    currency: withCurrency,
    status: stored === 'active' || stored === 'system' ? 'Active' : 'Archived',
    archived: dayKeyOf(row.archived_at),
    created: dayKeyOf(row.created_at),
    orgId: null,
    org: null,
    clientId: client ? clientId : null,
    client: client ? client.name : null,
    people: [],
    real: true,
    appStatus: stored,
    raw: row,
  };
}

/** Rows (they carry `user_id`) are mapped; anything else is taken as a record already. */
export function setClients(list: readonly unknown[]): ClientRecord[] {
  const records = list.map((item) => {
    const row = item as Row;
    return 'user_id' in row ? toClientRecord(row) : (row as unknown as ClientRecord);
  });
  clientIndex = new Map(records.map((record) => [record.id, record]));
  return records;
}

/** Rows (they carry `billing_method`) are mapped with the currency. Map clients first. */
export function setProjects(list: readonly unknown[], withCurrency: string = currency): ProjectRecord[] {
  const records = list.map((item) => {
    const row = item as Row;
    return 'billing_method' in row ? toProjectRecord(row, withCurrency) : (row as unknown as ProjectRecord);
  });
  projects = records;
  projectIndex = new Map(records.map((record) => [record.id, record]));
  currency = withCurrency;
  return records;
}

export const getAllProjects = (): ProjectRecord[] => projects;
export const getCurrency = (): string => currency;

export function projectById(id: string | null | undefined): ProjectRecord {
  return (id ? projectIndex.get(id) : undefined) ?? (UNASSIGNED_PROJECT as ProjectRecord);
}

export function hourlyRateOf(id: string | null | undefined): number {
  const project = projectById(id);
  return project.billing === 'hourly' ? project.rate : 0;
}

export function setBillingSettings(settings: { billIdle?: boolean | null } = {}): void {
  billing = { billIdle: settings.billIdle ?? true };
}

export const getBillingSettings = (): BillingSettings => billing;

export function billableMinutes(record: { active: number; idle: number }, billIdle: boolean = billing.billIdle): number {
  return billIdle ? record.active + record.idle : record.active;
}
