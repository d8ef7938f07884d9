// The dashboard's project records, with the Unassigned pseudo-project for time without one.
import type { Project } from '../../services/localDb';

export interface ProjectRecord {
  id: string;
  name: string;
  color: string;
  description: string;
  billing: 'none' | 'hourly' | 'fixed';
  rate: number;
  fee: number;
  currency: string;
  status: 'Active' | 'Archived';
  archived: string | null;
  created: string | null;
  orgId: string | null;
  org: string | null;
  clientId: string | null;
  client: string | null;
  people: string[];
  real: boolean;
  appStatus: string;
  raw?: Project;
}

export const UNASSIGNED_PROJECT: ProjectRecord = {
  id: 'unassigned',
  name: 'Unassigned',
  color: '#99958e',
  description: 'Time that has not been assigned to a project.',
  billing: 'none',
  rate: 0,
  fee: 0,
  currency: 'USD',
  status: 'Active',
  archived: null,
  created: null,
  orgId: null,
  org: null,
  clientId: null,
  client: null,
  people: [],
  real: false,
  appStatus: 'unassigned',
};

let current: ProjectRecord[] = [];
let byId = new Map<string, ProjectRecord>();

export function toProjectRecord(row: Project, currency = 'USD'): ProjectRecord {
  const billing = row.billing_method === 'hourly' || row.billing_method === 'fixed' ? row.billing_method : 'none';
  const rate = typeof row.rate === 'number' && Number.isFinite(row.rate) ? row.rate : 0;
  return {
    id: row.id,
    name: row.name,
    color: row.color || '#99958e',
    description: row.description ?? '',
    billing,
    rate: billing === 'hourly' ? rate : 0,
    fee: billing === 'fixed' ? rate : 0,
    currency,
    status: row.status === 'active' || row.status === 'system' ? 'Active' : 'Archived',
    archived: null,
    created: null,
    orgId: null,
    org: null,
    clientId: row.client_id ?? null,
    client: null,
    people: [],
    real: true,
    appStatus: row.status,
    raw: row,
  };
}

export function setProjects(list: Array<Project | ProjectRecord>, currency = 'USD'): ProjectRecord[] {
  current = list.map((item) => ('billing_method' in item ? toProjectRecord(item, currency) : item));
  byId = new Map(current.map((p) => [p.id, p]));
  return current;
}

export function getAllProjects(): ProjectRecord[] {
  return current;
}

export function projectById(id: string | null | undefined): ProjectRecord {
  return (id && byId.get(id)) || UNASSIGNED_PROJECT;
}
