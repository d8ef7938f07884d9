import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppRule } from '../../../services/localDb';
import { AutopilotSection, type AutopilotDeps } from './AutopilotSection';

const db = vi.hoisted(() => ({
  getAppRules: vi.fn(),
  upsertAppRule: vi.fn(),
  deleteAppRule: vi.fn(),
  setAppRuleProject: vi.fn(),
}));
vi.mock('../../../services/localDb', () => db);
const data = vi.hoisted(() => ({
  apps: [] as Array<{ id: string; name: string; tracked: number; iconKey?: string }>,
  loading: false,
}));
vi.mock('../../data/dataHooks', () => ({
  useAppUsage: () => ({ apps: data.apps, iconsDir: null, loading: data.loading }),
  useProjects: () => ({ active: [{ id: 'p-web', name: 'Website', color: '#e07a5f' }] }),
  useIconsDir: () => null,
}));

const rule = (fields: Partial<AppRule>): AppRule => ({
  id: 'r-1', user_id: 'u', app_name: 'Slack.app', trigger_enabled: true, created_at: '', updated_at: '', project_id: null, ...fields,
});

const desktopDeps = (pick: AutopilotDeps['pickApp']): AutopilotDeps => ({ desktop: () => true, pickApp: pick });

async function mount(deps?: AutopilotDeps, disabled = false) {
  render(<AutopilotSection disabled={disabled} deps={deps} />);
  await act(async () => undefined);
}

beforeEach(() => {
  for (const fn of Object.values(db)) fn.mockReset();
  db.getAppRules.mockResolvedValue([]);
  data.apps = [];
  data.loading = false;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('Autopilot editor', () => {
  it('lists rules with their path, project and switch; an empty list and a failed load say so', async () => {
    db.getAppRules.mockResolvedValue([
      rule({ id: 'r-1', app_name: 'Foo', exe_path: '/Applications/Tools/Foo.app', project_id: 'p-web' }),
      rule({ id: 'r-2', app_name: 'gedit', trigger_enabled: false }),
    ]);
    await mount();
    const foo = within(screen.getByRole('listitem', { name: 'Foo starts tracking' }));
    expect(foo.getByText('Tools › Foo.app').getAttribute('title')).toBe('/Applications/Tools/Foo.app');
    expect((foo.getByRole('combobox', { name: 'Project for Foo' }) as HTMLSelectElement).value).toBe('p-web');
    expect(foo.getByText('Fo')).toBeTruthy();
    const gedit = screen.getByRole('listitem', { name: 'gedit starts tracking' });
    expect(gedit.className).toContain('is-off');
    expect(within(gedit).getByText('Matches the app by name')).toBeTruthy();

    db.getAppRules.mockResolvedValue([]);
    document.body.innerHTML = '';
    await mount();
    expect(screen.getByText('No apps yet. Add one and the candle lights when you open it.')).toBeTruthy();

    db.getAppRules.mockRejectedValue(new Error('store closed'));
    document.body.innerHTML = '';
    await mount();
    expect(screen.getByRole('alert').textContent).toBe('Unable to load rules.');
  });

  it('offers today’s apps, an app already a rule by its name key disabled, and adds one first in the list', async () => {
    db.getAppRules.mockResolvedValue([rule({ id: 'r-1', app_name: 'slack.app' })]);
    data.apps = [
      { id: 'slack', name: 'Slack', tracked: 12 },
      { id: 'figma', name: 'Figma', tracked: 65 },
    ];
    db.upsertAppRule.mockResolvedValue(rule({ id: 'r-2', app_name: 'Figma' }));
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Add an app' }));
    const slack = screen.getByRole('button', { name: /Slack/ }) as HTMLButtonElement;
    expect(slack.disabled).toBe(true);
    expect(within(slack).getByText('Already a rule')).toBeTruthy();
    const figma = screen.getByRole('button', { name: /Figma/ });
    expect(within(figma).getByText('1h 5m today')).toBeTruthy();
    fireEvent.click(figma);
    await act(async () => undefined);
    expect(db.upsertAppRule).toHaveBeenCalledWith({ app_name: 'Figma', exe_path: null, trigger_enabled: true });
    expect(screen.getAllByRole('listitem').map((item) => item.getAttribute('aria-label'))).toEqual(['Figma starts tracking', 'slack.app starts tracking']);
    expect(screen.getByRole('button', { name: 'Add an app' })).toBeTruthy();
  });

  it('Browse fills the path and an empty name from the picked program; Add app stores it', async () => {
    db.upsertAppRule.mockResolvedValue(rule({ id: 'r-9', app_name: 'sketchpad', exe_path: '/usr/bin/sketchpad' }));
    await mount(desktopDeps(async () => '/usr/bin/sketchpad'));
    fireEvent.click(screen.getByRole('button', { name: 'Add an app' }));
    expect(screen.getByText('No apps tracked yet today.')).toBeTruthy();
    expect(within(screen.getByRole('button', { name: /Choose another app/ })).getByText('Any program on this computer')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Choose another app/ }));
    expect((screen.getByLabelText('App') as HTMLInputElement).placeholder).toBe('/usr/bin/… or an app’s .desktop file');
    const add = screen.getByRole('button', { name: 'Add app' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await act(async () => undefined);
    expect((screen.getByLabelText('App') as HTMLInputElement).value).toBe('/usr/bin/sketchpad');
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('sketchpad');
    fireEvent.click(add);
    await act(async () => undefined);
    expect(db.upsertAppRule).toHaveBeenCalledWith({ app_name: 'sketchpad', exe_path: '/usr/bin/sketchpad', trigger_enabled: true });
    expect(screen.getByRole('listitem', { name: 'sketchpad starts tracking' })).toBeTruthy();
  });

  it.each([
    ['outside the desktop app', { desktop: () => false, pickApp: vi.fn() }, 'App picking is available only in the desktop app.'],
    ['a picker failure', desktopDeps(() => Promise.reject(new Error('Unable to choose an app.'))), 'Unable to choose an app.'],
  ])('Browse %s explains itself', async (_case, deps, text) => {
    await mount(deps as AutopilotDeps);
    fireEvent.click(screen.getByRole('button', { name: 'Add an app' }));
    fireEvent.click(screen.getByRole('button', { name: /Choose another app/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe(text);
  });

  it('the switch saves the rule and keeps its project; project and remove write through their wrappers', async () => {
    db.getAppRules.mockResolvedValue([rule({ id: 'r-1', app_name: ' Code ', exe_path: '/usr/bin/code', project_id: 'p-web' })]);
    db.upsertAppRule.mockResolvedValue(rule({ id: 'r-1', app_name: 'Code', exe_path: '/usr/bin/code', trigger_enabled: false, project_id: null }));
    db.setAppRuleProject.mockResolvedValue(true);
    await mount();
    fireEvent.click(screen.getByRole('switch', { name: 'Code starts tracking' }));
    await act(async () => undefined);
    expect(db.upsertAppRule).toHaveBeenCalledWith({ id: 'r-1', app_name: 'Code', exe_path: '/usr/bin/code', trigger_enabled: false });
    const select = screen.getByRole('combobox', { name: 'Project for Code' }) as HTMLSelectElement;
    expect(select.value).toBe('p-web');
    fireEvent.change(select, { target: { value: '' } });
    await act(async () => undefined);
    expect(db.setAppRuleProject).toHaveBeenCalledWith('r-1', null);

    db.deleteAppRule.mockRejectedValue(new Error('locked'));
    fireEvent.click(screen.getByRole('button', { name: 'Remove Code' }));
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('Unable to delete rule.');
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    db.deleteAppRule.mockResolvedValue(undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Code' }));
    await act(async () => undefined);
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a failed add keeps the adder open with its error; the whole editor is disabled while apps are not monitored', async () => {
    db.upsertAppRule.mockRejectedValue(new Error('disk full'));
    data.apps = [{ id: 'figma', name: 'Figma', tracked: 3 }];
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Add an app' }));
    fireEvent.click(screen.getByRole('button', { name: /Figma/ }));
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('Unable to create rule.');
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();

    document.body.innerHTML = '';
    await mount(undefined, true);
    expect((screen.getByRole('button', { name: 'Add an app' }) as HTMLButtonElement).matches(':disabled')).toBe(true);
  });
});
