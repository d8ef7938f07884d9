// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { UNASSIGNED_PROJECT, type ProjectRecord } from '../../data/projectModel';
import { ALL_CLIENTS, NO_CLIENT, effectiveClientFilter, resultCountText, visibleProjects, type ProjectListFilters } from './projectFilters';

const project = (id: string, over: Partial<ProjectRecord> = {}): ProjectRecord => ({
  ...UNASSIGNED_PROJECT, id, name: id, description: '', real: true, appStatus: 'active', ...over,
});

const projects = [
  project('Site', { clientId: 'c1', client: 'Acme Corp', description: 'Landing pages' }),
  project('Brand', { clientId: 'c2', client: 'Globex' }),
  project('Old', { status: 'Archived', archived: '2025-01-02' }),
  project('Notes'),
  UNASSIGNED_PROJECT as ProjectRecord,
];
const clients = [{ id: 'c1' }, { id: 'c2' }];
const ids = (rows: ProjectRecord[]) => rows.map((row) => row.id);
const filters = (over: Partial<ProjectListFilters> = {}): ProjectListFilters => ({ search: '', view: 'Active', client: ALL_CLIENTS, ...over });

describe('Projects tab rows', () => {
  it.each([
    ['the active view, Unassigned last', filters(), ['Site', 'Brand', 'Notes', 'unassigned']],
    ['the archived view', filters({ view: 'Archived' }), ['Old']],
    ['a search matching only a client name', filters({ search: '  ACME ' }), ['Site']],
    ['a search in the description', filters({ search: 'landing' }), ['Site']],
    ['one client', filters({ client: 'c2' }), ['Brand']],
    ['no client', filters({ client: NO_CLIENT }), ['Notes', 'unassigned']],
    ['a deleted client falls back to all', filters({ client: 'c9' }), ['Site', 'Brand', 'Notes', 'unassigned']],
    ['nothing found', filters({ search: 'zzz' }), []],
  ])('%s', (_label, given, expected) => {
    expect(ids(visibleProjects(projects, given, clients))).toEqual(expected);
  });

  it('keeps Unassigned last even when the store lists it first', () => {
    expect(ids(visibleProjects([UNASSIGNED_PROJECT as ProjectRecord, ...projects.slice(0, 2)], filters(), clients)))
      .toEqual(['Site', 'Brand', 'unassigned']);
  });

  it('reads a client filter against the clients present', () => {
    expect(effectiveClientFilter('c1', clients)).toBe('c1');
    expect(effectiveClientFilter('gone', clients)).toBe(ALL_CLIENTS);
    expect(effectiveClientFilter(NO_CLIENT, [])).toBe(NO_CLIENT);
  });

  it('counts rows without Unassigned', () => {
    expect(resultCountText(visibleProjects(projects, filters(), clients))).toBe('3 projects');
    expect(resultCountText(visibleProjects(projects, filters({ client: 'c1' }), clients))).toBe('1 project');
    expect(resultCountText([UNASSIGNED_PROJECT])).toBe('0 projects');
  });
});
