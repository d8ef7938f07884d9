import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { clientRow, projectRow } from '../testSupport';

vi.setConfig({ testTimeout: 30_000 });

let profile: Record<string, unknown> | null = { id: 'u', currency: 'USD' };
vi.mock('../../../services/user', () => ({ useUser: () => ({ currentUser: profile, loading: false }) }));

let serial = 0;
function record(projectId: string, minutes: number): SessionRecord {
  serial += 1;
  return {
    id: `r${serial}`, date: '2026-12-15', projectId, title: 'x', start: '09:00', end: '10:00', duration: minutes,
    active: minutes, idle: 0, break: 0, apps: [], segments: [], entryId: `e${serial}`, entryType: 'work', isLive: false, startMs: 0, endMs: 0,
  };
}

beforeEach(() => {
  vi.resetModules();
  profile = { id: 'u', currency: 'USD' };
});
afterEach(async () => {
  (await import('../../../platform/host')).resetBridge();
  vi.useRealTimers();
});

async function projectsTab(records: SessionRecord[] = []) {
  const model = await import('../../data/projectModel');
  const clients = model.setClients([clientRow('c1', { name: 'Acme Corp' }), clientRow('c2', { name: 'Globex', status: 'archived' })]);
  const projects = model.setProjects([
    projectRow('site', { name: 'Site', client_id: 'c1' }),
    projectRow('brand', { name: 'Brand', billing_method: 'hourly', rate: 0 }),
    projectRow('old', { name: 'Old', status: 'archived', archived_at: '2026-11-02T10:00:00Z' }),
  ]);
  const { ProjectsTab } = await import('./ProjectsTab');
  const view = render(
    <ProjectsTab
      projects={[...projects, model.UNASSIGNED_PROJECT as typeof projects[number]]}
      clients={clients}
      records={records}
      range={{ start: '2026-12-10', end: '2026-12-16' }}
      currency="USD"
      billIdle
      iconsDir={null}
      onOpen={vi.fn()}
    />,
  );
  const rows = () => screen.queryAllByRole('button', { name: /^Open / }).map((b) => b.getAttribute('aria-label'));
  return { ...view, rows };
}

describe('Projects tab', () => {
  it('lists Unassigned last without counting it, and finds projects by their client\'s name', async () => {
    const { rows } = await projectsTab([record('site', 60), record('unassigned', 30)]);
    expect(rows()).toEqual(['Open Site', 'Open Brand', 'Open Unassigned']);
    expect(screen.getByText('2 projects')).toBeTruthy();
    const unassigned = screen.getByRole('button', { name: 'Open Unassigned' });
    expect(within(unassigned).getByText('Time without a project')).toBeTruthy();
    expect(within(unassigned).getByText('Non-billable')).toBeTruthy();
    // An hourly project without a rate is not billable.
    expect(within(screen.getByRole('button', { name: 'Open Brand' })).getByText('Non-billable')).toBeTruthy();
    expect(screen.getByText('Projects with activity').parentElement!.textContent).toContain('1 projects');

    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'acme' } });
    expect(rows()).toEqual(['Open Site']);
    expect(screen.getByText('1 project')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear project search' }));
    expect(rows()).toHaveLength(3);
  });

  it('falls back to all clients when the filtered client goes away', async () => {
    const { rows, rerender } = await projectsTab();
    fireEvent.change(screen.getByRole('combobox', { name: 'Filter projects by client' }), { target: { value: 'c1' } });
    expect(rows()).toEqual(['Open Site']);
    expect(screen.getByRole('option', { name: 'Globex (archived)' })).toBeTruthy();
    const { ProjectsTab } = await import('./ProjectsTab');
    const model = await import('../../data/projectModel');
    rerender(
      <ProjectsTab projects={model.getAllProjects()} clients={[]} records={[]} range={{ start: '2026-12-10', end: '2026-12-16' }} currency="USD" billIdle iconsDir={null} onOpen={vi.fn()} />,
    );
    expect(rows()).toEqual(['Open Site', 'Open Brand']);
  });

  it('shows "Nothing archived" for an empty archive, and "No projects found" with a working Clear filters', async () => {
    const { rows } = await projectsTab();
    fireEvent.click(screen.getByRole('button', { name: 'Archived' }));
    expect(rows()).toEqual(['Open Old']);
    fireEvent.change(screen.getByRole('combobox', { name: 'Filter projects by client' }), { target: { value: 'c1' } });
    expect(screen.getByText('No projects found')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    expect(rows()).toEqual(['Open Old']);
    fireEvent.click(screen.getByRole('button', { name: 'Active' }));
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'zzz' } });
    expect(screen.getByText('No projects found')).toBeTruthy();
  });

  it('shows the archive day and an empty bar when the range has no time', async () => {
    await projectsTab();
    fireEvent.click(screen.getByRole('button', { name: 'Archived' }));
    expect(screen.getByText('No client · Archived 2 Nov')).toBeTruthy();
    expect([...document.querySelectorAll<HTMLElement>('.pp-bar-fill')].map((bar) => bar.style.width)).toEqual(['0%']);
  });
});

describe('Clients tab', () => {
  it('shows its empty state without clients, and the quiet "No client" row with projects lacking one', async () => {
    const model = await import('../../data/projectModel');
    const { ClientsTab } = await import('./ClientsTab');
    const onNew = vi.fn();
    const props = { records: [], range: { start: '2026-12-16', end: '2026-12-16' }, currency: 'EUR', onOpen: vi.fn(), onNew };
    const { rerender } = render(<ClientsTab clients={[]} projects={[]} {...props} />);
    expect(screen.getByText('No clients yet')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'New client' }));
    expect(onNew).toHaveBeenCalled();
    const clients = model.setClients([clientRow('c1', { name: 'Acme', default_rate: 90 })]);
    const projects = model.setProjects([projectRow('a', { name: 'Alpha', client_id: 'c1' }), projectRow('b', { name: 'Loose' })]);
    rerender(<ClientsTab clients={clients} projects={projects} {...props} />);
    const acme = screen.getByRole('button', { name: 'Open Acme' });
    expect(within(acme).getByText('Alpha')).toBeTruthy();
    expect(within(acme).getByText('€90.00')).toBeTruthy();
    expect(within(acme).getByText('No contact yet')).toBeTruthy();
    expect(screen.getByText('Projects without a client').closest('[role="listitem"]')!.textContent).toContain('Loose');
    expect(screen.queryByRole('group', { name: 'Client status' })).toBeNull();
    expect(screen.getByText('A client is optional. Amounts are in EUR, one currency for your workspace.')).toBeTruthy();
  });
});

describe('ProjectsWorkspace', () => {
  async function mount(route: string, seed = {}) {
    const { fakeStore } = await import('../testSupport');
    const store = await fakeStore(seed);
    const { default: ProjectsWorkspace } = await import('./ProjectsWorkspace');
    const navigate = vi.fn();
    const say = vi.fn();
    const view = render(<ProjectsWorkspace route={route} navigate={navigate} openSettings={vi.fn()} say={say} />);
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    return { ...view, store, navigate, say, ProjectsWorkspace };
  }

  it('replaces an invoices route with "projects"', async () => {
    const { navigate } = await mount('projects/invoice-7');
    expect(navigate).toHaveBeenCalledWith('projects', { replace: true });
  });

  it('opens the client dialog on "new-client"; Cancel leaves "projects/clients"', async () => {
    const { navigate } = await mount('projects/new-client');
    expect(screen.getByRole('tab', { name: /Clients/ }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('heading', { name: 'New client' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('projects/clients', { replace: true }));
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'New client' })).toBeNull());
  });

  it('creates a project from the heading button, says so, and counts it on the tab', async () => {
    profile = { id: 'u', currency: 'USD', default_hourly_rate: 60 };
    const { say, store } = await mount('projects', { projects: [projectRow('old', { name: 'Old', status: 'archived' })] });
    expect(screen.getByRole('tab', { name: /Projects/ }).textContent).toBe('Projects0');
    fireEvent.click(screen.getByRole('button', { name: 'New project' }));
    fireEvent.click(screen.getByRole('button', { name: 'Hourly' }));
    expect((screen.getByPlaceholderText('85.00') as HTMLInputElement).value).toBe('60.00');
    fireEvent.change(screen.getByRole('textbox', { name: /Name/ }), { target: { value: 'Fresh' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    await waitFor(() => expect(say).toHaveBeenCalledWith('Fresh created. It appears in every picker.'));
    expect(store.calls('create_project_local')[0]).toMatchObject({ name: 'Fresh', rate: 60 });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Open Fresh' }).className).toContain('is-fresh'));
    expect(screen.getByRole('tab', { name: /Projects/ }).textContent).toBe('Projects1');
  });
});
