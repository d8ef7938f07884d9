// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseProjectsRoute, projectsTabRoute } from './parseProjectsRoute';

describe('parseProjectsRoute', () => {
  it.each([
    ['', { kind: 'workspace', tab: 'projects', create: null }],
    ['new-project', { kind: 'workspace', tab: 'projects', create: 'project' }],
    ['clients', { kind: 'workspace', tab: 'clients', create: null }],
    ['new-client', { kind: 'workspace', tab: 'clients', create: 'client' }],
    ['invoices', { kind: 'redirect', to: 'projects' }],
    ['invoice-7', { kind: 'redirect', to: 'projects' }],
    ['invoice-', { kind: 'redirect', to: 'projects' }],
    ['client-abc', { kind: 'client', clientId: 'abc' }],
    ['unassigned', { kind: 'project', projectId: 'unassigned' }],
    ['abc/edit', { kind: 'project', projectId: 'abc' }],
    ['clients/extra', { kind: 'workspace', tab: 'clients', create: null }],
    ['client-', { kind: 'project', projectId: 'client-' }],
    ['invoicesx', { kind: 'project', projectId: 'invoicesx' }],
  ])('%j', (rest, expected) => {
    expect(parseProjectsRoute(rest)).toEqual(expected);
  });

  it('reads a missing text as the workspace', () => {
    expect(parseProjectsRoute(undefined)).toEqual({ kind: 'workspace', tab: 'projects', create: null });
  });

  it('names each tab by its route', () => {
    expect(projectsTabRoute('projects')).toBe('projects');
    expect(projectsTabRoute('clients')).toBe('projects/clients');
  });
});
