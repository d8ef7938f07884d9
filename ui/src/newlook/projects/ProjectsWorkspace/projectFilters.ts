// The Projects tab's visible rows: status view, client filter and search, Unassigned last.
import type { ClientRecord, ProjectRecord } from '../../data/projectModel';

export type StatusView = 'Active' | 'Archived';

/** "all", "none" (projects without a client) or a client id. */
export type ClientFilter = string;
export const ALL_CLIENTS = 'all';
export const NO_CLIENT = 'none';

export interface ProjectListFilters {
  search: string;
  view: StatusView;
  client: ClientFilter;
}

/** A filter naming a client that is no longer there acts as all clients. */
export function effectiveClientFilter(filter: ClientFilter, clients: readonly Pick<ClientRecord, 'id'>[]): ClientFilter {
  if (filter === ALL_CLIENTS || filter === NO_CLIENT) return filter;
  return clients.some((client) => client.id === filter) ? filter : ALL_CLIENTS;
}

export function visibleProjects(
  projects: readonly ProjectRecord[],
  filters: ProjectListFilters,
  clients: readonly Pick<ClientRecord, 'id'>[],
): ProjectRecord[] {
  const client = effectiveClientFilter(filters.client, clients);
  const needle = filters.search.trim().toLowerCase();
  const matches = (project: ProjectRecord): boolean => {
    const archived = project.status === 'Archived';
    if ((filters.view === 'Archived') !== archived) return false;
    if (client === NO_CLIENT ? Boolean(project.clientId) : client !== ALL_CLIENTS && project.clientId !== client) return false;
    if (!needle) return true;
    return `${project.name} ${project.client ?? ''} ${project.description ?? ''}`.toLowerCase().includes(needle);
  };
  const real = projects.filter((project) => project.real && matches(project));
  const pseudo = projects.filter((project) => !project.real && matches(project));
  return [...real, ...pseudo];
}

/** The result count leaves Unassigned out. */
export function resultCountText(rows: readonly Pick<ProjectRecord, 'real'>[]): string {
  const count = rows.filter((row) => row.real).length;
  return count === 1 ? '1 project' : `${count} projects`;
}
