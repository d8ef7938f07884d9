import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clientRow, projectRow, type StoreSeed } from '../testSupport';
import { archiveClientText, deleteClientText, projectCountText } from './ClientDetailPage';
import { defaultRateOf } from './ClientEditor';

vi.setConfig({ testTimeout: 30_000 });
vi.mock('../../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', currency: 'USD' }, loading: false }) }));

beforeEach(() => vi.resetModules());
afterEach(async () => (await import('../../../platform/host')).resetBridge());

async function mount(clientId: string, seed: StoreSeed) {
  const { fakeStore } = await import('../testSupport');
  const store = await fakeStore(seed);
  const { ClientDetailPage } = await import('./ClientDetailPage');
  const navigate = vi.fn();
  const say = vi.fn();
  render(<ClientDetailPage clientId={clientId} navigate={navigate} say={say} />);
  await screen.findByRole('heading', { level: 1 });
  await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
  return { store, navigate, say };
}

describe('client texts', () => {
  it.each([
    [0, '0 projects', 'projects keep', 'It has no projects, so nothing else changes. This cannot be undone.'],
    [1, '1 project', 'project keeps', 'Its 1 project stays with every hour, and no client. This cannot be undone.'],
    [2, '2 projects', 'projects keep', 'Its 2 projects stay with every hour, and no client. This cannot be undone.'],
  ])('%i projects', (n, count, keeps, deleting) => {
    expect(projectCountText(n)).toBe(count);
    expect(archiveClientText(n)).toContain(`Its ${n} ${keeps} the client`);
    expect(deleteClientText(n)).toBe(deleting);
  });

  it.each([['85,5', 85.5], ['85.00', 85], ['0', null], ['', null], ['.', null]])('rate %j saves %j', (text, rate) => {
    expect(defaultRateOf(text)).toBe(rate);
  });
});

describe('ClientDetailPage', () => {
  const seed: StoreSeed = {
    clients: [clientRow('c1', { name: 'Acme', default_rate: 90, contact_name: 'Ann Lee' }), clientRow('c2', { name: 'Old', status: 'archived' })],
    projects: [projectRow('site', { name: 'Site', client_id: 'c1' })],
  };

  it('reads "1 project", archives with the singular text, and deleting returns to the Clients tab', async () => {
    const { say, navigate, store } = await mount('c1', seed);
    expect(screen.getByText('1 project · USD · ', { exact: false })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Open Site' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'More client actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /^Archive client/ }));
    expect(screen.getByText(/Its 1 project keeps the client/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Archive' }));
    await waitFor(() => expect(say).toHaveBeenCalledWith('Acme archived. Its projects keep every hour.'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    fireEvent.click(screen.getByRole('button', { name: 'More client actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /^Delete client/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('projects/clients'));
    expect(say).toHaveBeenCalledWith('Acme deleted.');
    expect(store.calls('delete_client_local')).toEqual([{ userId: null, id: 'c1' }]);
  });

  it('offers Restore for an archived client and no "Archive instead"', async () => {
    await mount('c2', seed);
    fireEvent.click(screen.getByRole('button', { name: 'More client actions' }));
    expect(screen.getByRole('menuitem', { name: /^Restore client/ })).toBeTruthy();
    fireEvent.click(screen.getByRole('menuitem', { name: /^Delete client/ }));
    expect(screen.getByText('It has no projects, so nothing else changes. This cannot be undone.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Archive instead' })).toBeNull();
  });

  it('saves the edited default rate as a number and an emptied one as none', async () => {
    const { store } = await mount('c1', seed);
    fireEvent.click(screen.getByRole('button', { name: /Edit/ }));
    const rate = screen.getByPlaceholderText('85.00');
    expect((rate as HTMLInputElement).value).toBe('90.00');
    fireEvent.change(rate, { target: { value: '85,5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(store.calls('update_client_local')).toHaveLength(1));
    expect(store.calls('update_client_local')[0]).toMatchObject({ id: 'c1', name: 'Acme', contactName: 'Ann Lee', email: null, defaultRate: 85.5 });
  });

  it('the note card writes the note, clears it with null, and writes nothing for the same text', async () => {
    const { store } = await mount('c1', seed);
    const card = screen.getByRole('region', { name: 'Client note' });
    fireEvent.click(within(card).getByRole('button', { name: 'Add note' }));
    fireEvent.change(within(card).getByRole('textbox', { name: 'Client note' }), { target: { value: ' Invoices to Ann ' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Save note' }));
    await waitFor(() => expect(within(card).getByText('Saved with the client')).toBeTruthy());
    await waitFor(() => expect(within(card).getByText('Invoices to Ann')).toBeTruthy());
    fireEvent.click(within(card).getByRole('button', { name: 'Edit' }));
    fireEvent.click(within(card).getByRole('button', { name: 'Save note' }));
    fireEvent.click(within(card).getByRole('button', { name: 'Edit' }));
    fireEvent.change(within(card).getByRole('textbox', { name: 'Client note' }), { target: { value: '   ' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Save note' }));
    await waitFor(() => expect(store.calls('set_client_notes_local')).toHaveLength(2));
    expect(store.calls('set_client_notes_local').map((a) => a.notes)).toEqual(['Invoices to Ann', null]);
  });

  it('shows "Client not found" for an id not on this device', async () => {
    const { navigate } = await mount('zzz', seed);
    expect(screen.getByRole('heading', { name: 'Client not found' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to clients' }));
    expect(navigate).toHaveBeenCalledWith('projects/clients');
  });
});
