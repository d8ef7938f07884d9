import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { projectRow, type StoreSeed } from '../testSupport';

vi.setConfig({ testTimeout: 30_000 });
let profile: Record<string, unknown> | null = { id: 'u', currency: 'USD' };
vi.mock('../../../services/user', () => ({ useUser: () => ({ currentUser: profile, loading: false }) }));

beforeEach(() => {
  vi.resetModules();
  profile = { id: 'u', currency: 'USD' };
});
afterEach(async () => {
  (await import('../../../platform/host')).resetBridge();
  window.localStorage.clear();
});

const rule = (id: string, app: string, projectId: string | null, on = true) => ({ id, user_id: 'u', app_name: app, trigger_enabled: on, project_id: projectId, created_at: '', updated_at: '' });

async function mount(projectId: string, seed: StoreSeed = {}, { tracking = null as string | null, pendingTotals = false } = {}) {
  const { fakeStore } = await import('../testSupport');
  const store = await fakeStore({ projects: [projectRow('site', { name: 'Site' }), projectRow('other', { name: 'Other' })], ...seed });
  if (pendingTotals) store.host.commands.set('get_project_entries_local', () => new Promise(() => undefined));
  if (tracking) {
    const { sessionStore } = await import('../../data/liveStores');
    sessionStore.update({ tracking: true, projectId: tracking });
  }
  const { ProjectDetailPage } = await import('./ProjectDetailPage');
  const navigate = vi.fn();
  const say = vi.fn();
  const openSettings = vi.fn();
  render(<ProjectDetailPage projectId={projectId} navigate={navigate} openSettings={openSettings} say={say} />);
  await screen.findByRole('heading', { level: 1 });
  await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
  return { store, navigate, say, openSettings };
}

const openMenu = () => fireEvent.click(screen.getByRole('button', { name: 'More project actions' }));
const menuItem = (label: RegExp) => screen.getByRole('menuitem', { name: label });

describe('project menu', () => {
  it('is held back while the project is tracked, and while its hours are still counted', async () => {
    await mount('site', {}, { tracking: 'site', pendingTotals: true });
    openMenu();
    expect(menuItem(/^Tracking now/).getAttribute('aria-disabled')).toBe('true');
    expect(menuItem(/^Archive project/).textContent).toContain('Stop or switch first');
    expect(menuItem(/^Archive project/).getAttribute('aria-disabled')).toBe('true');
    expect(menuItem(/^Delete project/).getAttribute('aria-disabled')).toBe('true');
  });

  it('says "Counting its hours…" on delete until the totals arrive', async () => {
    await mount('site', {}, { pendingTotals: true });
    openMenu();
    expect(menuItem(/^Delete project/).textContent).toContain('Counting its hours…');
    expect(menuItem(/^Delete project/).getAttribute('aria-disabled')).toBe('true');
    expect(menuItem(/^Start tracking/).textContent).toContain('On this project, now');
  });

  it('turns the store\'s "Stop or switch" refusal of an archive into the tracked toast', async () => {
    const { store, say } = await mount('site');
    store.fail.set('archive_project_local', 'Project is being tracked. Stop or switch to another project first.');
    openMenu();
    fireEvent.click(menuItem(/^Archive project/));
    expect(screen.getByText('It has no tracked time. Archiving hides it from pickers; you can restore it any time.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Archive' }));
    await waitFor(() => expect(say).toHaveBeenCalledWith('Site is being tracked. Stop or switch first.'));
  });

  it('deletes with the moved time in its toast and returns to the list', async () => {
    const { store, say, navigate } = await mount('site', { totals: [{ id: 't', project_id: 'site', duration: 5700 }] });
    store.host.commands.set('delete_project_local', () => ({ moved_entries: 3, moved_seconds: 5700 }));
    openMenu();
    expect(menuItem(/^Delete project/).textContent).toContain('Its time moves to Unassigned');
    fireEvent.click(menuItem(/^Delete project/));
    expect(screen.getByText(/^Its 1h 35m stay in your totals as Unassigned/).textContent).toContain('Archiving keeps the project and every hour on it.');
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('projects'));
    expect(say).toHaveBeenCalledWith('Site deleted. 1h 35m moved to Unassigned.');
    expect(store.calls('delete_project_local')).toEqual([{ id: 'site' }]);
  });

  it('shows Unassigned without Edit, menu or rules', async () => {
    await mount('unassigned');
    expect(screen.getByText(/^Time without a project ·/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Edit/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'More project actions' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Show details/ }));
    expect(screen.getByText('Time recorded without a project.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Rules' })).toBeNull();
  });
});

it('an id that is not on this device reads as gone, and both buttons lead back', async () => {
  const { navigate } = await mount('nope');
  expect(screen.getByRole('heading', { name: 'This project is gone' })).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Back to projects' }));
  expect(navigate).toHaveBeenCalledWith('projects');
});

describe('rules card', () => {
  async function openRules(seed: StoreSeed) {
    const mounted = await mount('site', seed);
    fireEvent.click(screen.getByRole('button', { name: /Show details/ }));
    await screen.findByRole('region', { name: 'Rules' });
    return mounted;
  }

  it('turning auto-start on without rules opens the add-app menu and writes nothing', async () => {
    const { store, openSettings } = await openRules({ rules: [rule('r1', 'Figma', 'other')] });
    expect(screen.getByText('Start Site when an app you choose stays in front for 30 seconds.')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Auto-start' }));
    const menu = screen.getByRole('menu', { name: 'Add app' });
    expect(within(menu).getByRole('menuitem', { name: /^Figma/ }).textContent).toContain('Starts Other now');
    fireEvent.click(within(menu).getByRole('menuitem', { name: /^Another app/ }));
    expect(openSettings).toHaveBeenCalledWith('tracking#autopilot');
    expect(store.calls('upsert_app_rule_local')).toEqual([]);
  });

  it('attaching another project\'s rule moves it here with this project\'s state', async () => {
    const { store, say } = await openRules({ rules: [rule('mine', 'Code', 'site', false), rule('theirs', 'Figma', 'other', true)] });
    expect(screen.getByRole('switch', { name: 'Auto-start' }).getAttribute('aria-checked')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Add app' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /^Figma/ }));
    await waitFor(() => expect(say).toHaveBeenCalledWith('Figma now starts Site.'));
    expect(store.calls('set_app_rule_project_local')).toEqual([{ userId: null, id: 'theirs', projectId: 'site' }]);
    expect(store.calls('upsert_app_rule_local')).toEqual([expect.objectContaining({ id: 'theirs', triggerEnabled: false })]);
  });
});

describe('project note card', () => {
  it('saves a new note with this project and shows it', async () => {
    const { store } = await mount('site');
    const card = screen.getByRole('region', { name: 'Project note' });
    expect(within(card).getByText('Saved with your notes, on this device')).toBeTruthy();
    fireEvent.click(within(card).getByRole('button', { name: 'Add note' }));
    fireEvent.change(within(card).getByRole('textbox', { name: 'Project note' }), { target: { value: '  Send the draft  ' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Save note' }));
    await waitFor(() => expect(within(card).getByText('Send the draft')).toBeTruthy());
    expect(within(card).getByText('Saved to your notes')).toBeTruthy();
    expect(store.calls('create_workbook_note_local')).toEqual([expect.objectContaining({ body: 'Send the draft', source: 'manual', projectId: 'site' })]);
    fireEvent.click(within(card).getByRole('button', { name: 'Edit' }));
    fireEvent.click(within(card).getByRole('button', { name: 'Save note' }));
    expect(store.calls('update_workbook_note_local')).toEqual([]);
  });
});
