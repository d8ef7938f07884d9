import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../../platform/host';
import { setClients, setProjects, toClientRecord, type ClientRecord, type ProjectRecord } from '../../data/projectModel';
import { clientRow, fakeStore, projectRow } from '../testSupport';
import { ProjectEditor, type ProjectEditorProps } from './ProjectEditor';

vi.setConfig({ testTimeout: 30_000 });

let store: Awaited<ReturnType<typeof fakeStore>>;
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

beforeEach(async () => {
  store = await fakeStore();
});
afterEach(() => resetBridge());

const clients: ClientRecord[] = [toClientRecord(clientRow('c90', { name: 'Ninety', default_rate: 90 })), toClientRecord(clientRow('c0', { name: 'Plain' }))];

function projectOf(over: Record<string, unknown>): ProjectRecord {
  setClients([...clients.map((c) => c.raw!), clientRow('gone', { name: 'Old Co', status: 'archived' })]);
  return setProjects([projectRow('p1', { name: 'Site', ...over })], 'USD')[0]!;
}

function open(props: Partial<ProjectEditorProps> = {}) {
  const onSaved = vi.fn();
  const onClose = vi.fn();
  render(<ProjectEditor projects={[]} clients={clients} currency="USD" onClose={onClose} onSaved={onSaved} {...props} />);
  return { onSaved, onClose };
}

const rateInput = () => screen.getByPlaceholderText(/No rate|85\.00/) as HTMLInputElement;
const billing = (label: string) => screen.getByRole('button', { name: label });
const pickClient = (id: string) => fireEvent.change(screen.getByRole('combobox'), { target: { value: id } });
const pressed = () => ['Hourly', 'Fixed fee', 'Non-billable'].find((label) => billing(label).getAttribute('aria-pressed') === 'true');

describe('ProjectEditor, new project', () => {
  it('prefills the rate from the profile and clients until a rate is typed', async () => {
    const { onSaved } = open({ defaultRate: 60 });
    expect(rateInput().disabled).toBe(true);
    expect(rateInput().value).toBe('');
    fireEvent.click(billing('Hourly'));
    expect(rateInput().value).toBe('60.00');
    fireEvent.click(billing('Non-billable'));
    pickClient('c90');
    expect(pressed()).toBe('Hourly');
    expect(rateInput().value).toBe('90.00');
    pickClient('c0');
    expect([pressed(), rateInput().value]).toEqual(['Hourly', '60.00']);
    fireEvent.change(rateInput(), { target: { value: '-75' } });
    expect(rateInput().value).toBe('75');
    pickClient('c90');
    expect(rateInput().value).toBe('75');

    fireEvent.change(screen.getByRole('textbox', { name: /Name/ }), { target: { value: '  Brand refresh ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 'p1', name: 'Brand refresh' }));
    expect(store.calls('create_project_local')).toEqual([
      { userId: null, name: 'Brand refresh', color: '#d77a61', billingMethod: 'hourly', rate: 75, clientId: 'c90' },
    ]);
  });

  it('a client without a rate leaves Non-billable as it is', () => {
    open({ defaultRate: 60 });
    pickClient('c0');
    expect(pressed()).toBe('Non-billable');
  });

  it('refuses an empty name, a duplicate and a missing rate without writing', async () => {
    open({ projects: [projectOf({ name: 'Site' })] });
    const name = screen.getByRole('textbox', { name: /Name/ });
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    expect(screen.getByText('Give the project a name.')).toBeTruthy();
    fireEvent.change(name, { target: { value: ' SITE ' } });
    expect(screen.getByText('You already have a project with this name.')).toBeTruthy();
    fireEvent.change(name, { target: { value: 'Other' } });
    fireEvent.click(billing('Hourly'));
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(screen.getByText('Give the project a rate above zero.')).toBeTruthy();
    await settle();
    expect(store.calls('create_project_local')).toEqual([]);
  });

  it('shows the store\'s refusal as the footer note and stays open', async () => {
    store.fail.set('create_project_local', 'A project needs a name.');
    const { onClose } = open();
    fireEvent.change(screen.getByRole('textbox', { name: /Name/ }), { target: { value: 'X' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    await settle();
    expect(screen.getByText('A project needs a name.')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'Create project' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('ProjectEditor, editing', () => {
  it('sends only name and colour when billing is unchanged (85.00 against 85), and leaves the client alone', async () => {
    const project = projectOf({ billing_method: 'hourly', rate: 85, client_id: 'c90' });
    const { onSaved } = open({ project, projects: [project] });
    expect(rateInput().value).toBe('85.00');
    fireEvent.change(rateInput(), { target: { value: '85' } });
    fireEvent.change(screen.getByRole('textbox', { name: /Name/ }), { target: { value: 'Site v2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 'p1', name: expect.any(String) }));
    expect(store.calls('update_project_local')).toEqual([{ id: 'p1', name: 'Site v2', color: '#60bb98' }]);
    expect(store.calls('set_project_client_local')).toEqual([]);
  });

  it('hourly to Non-billable sends the method alone; a changed client is set', async () => {
    const project = projectOf({ billing_method: 'hourly', rate: 85 });
    const { onSaved } = open({ project, projects: [project] });
    fireEvent.click(billing('Non-billable'));
    pickClient('c0');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 'p1', name: expect.any(String) }));
    expect(store.calls('update_project_local')).toEqual([{ id: 'p1', name: 'Site', color: '#60bb98', billingMethod: 'none' }]);
    expect(store.calls('set_project_client_local')).toEqual([{ projectId: 'p1', clientId: 'c0' }]);
  });

  it('offers a colour that is not a preset first, keeps it selected and saves it unchanged', async () => {
    const project = projectOf({ color: '#123ABC' });
    const { onSaved } = open({ project, projects: [project] });
    const swatches = screen.getAllByRole('radio');
    expect(swatches[0]!.getAttribute('aria-label')).toBe('Colour #123ABC');
    expect(swatches.filter((s) => s.getAttribute('aria-checked') === 'true')).toEqual([swatches[0]]);
    expect(swatches).toHaveLength(9);
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 'p1', name: expect.any(String) }));
    expect(store.calls('update_project_local')[0]).toMatchObject({ color: '#123ABC' });
  });

  it('keeps an archived client in the list, marked, and does not touch it on save', async () => {
    const project = projectOf({ client_id: 'gone' });
    const { onSaved } = open({ project, projects: [project] });
    expect(screen.getByRole('option', { name: 'Old Co (archived)' })).toBeTruthy();
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('gone');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 'p1', name: expect.any(String) }));
    expect(store.calls('set_project_client_local')).toEqual([]);
  });
});
