// Which projects page a route names, from the text after "projects/".
export type ProjectsTabKey = 'projects' | 'clients';

export type ProjectsRoute =
  | { kind: 'workspace'; tab: ProjectsTabKey; create: 'project' | 'client' | null }
  /** Invoices are not offered: the route is replaced by "projects". */
  | { kind: 'redirect'; to: 'projects' }
  | { kind: 'client'; clientId: string }
  | { kind: 'project'; projectId: string };

const CLIENT_PREFIX = 'client-';

export function parseProjectsRoute(rest: string | null | undefined): ProjectsRoute {
  // Only the first segment names the page; anything after it ("abc/edit") is not part of an id.
  const segment = (rest ?? '').replace(/^\/+/, '').split('/')[0] ?? '';
  switch (segment) {
    case '':
    case 'new-project':
      return { kind: 'workspace', tab: 'projects', create: segment === 'new-project' ? 'project' : null };
    case 'clients':
    case 'new-client':
      return { kind: 'workspace', tab: 'clients', create: segment === 'new-client' ? 'client' : null };
    case 'invoices':
      return { kind: 'redirect', to: 'projects' };
  }
  if (segment.startsWith('invoice-')) return { kind: 'redirect', to: 'projects' };
  if (segment.startsWith(CLIENT_PREFIX) && segment.length > CLIENT_PREFIX.length) {
    return { kind: 'client', clientId: segment.slice(CLIENT_PREFIX.length) };
  }
  return { kind: 'project', projectId: segment };
}

/** The workspace route of a tab. */
export const projectsTabRoute = (tab: ProjectsTabKey): string => (tab === 'clients' ? 'projects/clients' : 'projects');
