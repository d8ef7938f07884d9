import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MirrorSource } from '../../../services/hostedRelay';
import { readCachedWorkspace, WORKSPACE_CACHE_PREFIX } from '../../../services/workspace';
import type { SettingsController } from '../useSettingsController';
import { WorkspaceTab } from './WorkspaceTab';

const relay = vi.hoisted(() => ({ call: vi.fn() }));
vi.mock('../../../services/hostedRelay', () => ({ hostedRelay: relay, receiveAuthMirror: () => () => undefined }));
vi.mock('../../../services/buildConfig', () => ({ hasBackendConfig: () => true, buildConfig: {} }));

const ORG = '11111111-2222-3333-4444-555555555555';
const signedIn: MirrorSource = (apply) => {
  apply({ user: { id: 'acct-a', email: 'ada@example.com' } as never, sessionStatus: 'restored' });
  return () => undefined;
};

let writes: Array<Record<string, unknown>>;
function controller(profile: Record<string, unknown>): SettingsController {
  return {
    profile: { id: 'p-1', ...profile },
    persistSettings: vi.fn(async (patch: Record<string, unknown>) => {
      writes.push(patch);
      return true;
    }),
  } as unknown as SettingsController;
}

function answerRole(role: string, renameAnswer: { data: unknown; error: unknown } = { data: 'Renamed', error: null }) {
  relay.call.mockImplementation(async (op: string) => {
    if (op === 'workspace.membership') return { data: [{ org_id: ORG, role, created_at: '' }], error: null };
    if (op === 'workspace.org') return { data: [{ id: ORG, name: 'Studio', plan: 'free' }], error: null };
    return renameAnswer;
  });
}

async function mount(profile: Record<string, unknown> = {}) {
  render(<WorkspaceTab c={controller(profile)} mirrorSource={signedIn} />);
  await act(async () => undefined);
}

beforeEach(() => {
  writes = [];
});
afterEach(() => {
  relay.call.mockReset();
  window.localStorage.clear();
});

describe('WorkspaceTab', () => {
  it('a member sees Rename disabled with its hint', async () => {
    answerRole('member');
    await mount();
    expect(screen.getByText('Studio')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Rename' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Only an owner or admin can rename it')).toBeTruthy();
  });

  it('the owner renames; the answer becomes the name and is cached', async () => {
    answerRole('owner');
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Workspace name' }), { target: { value: '  Renamed ' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Workspace name' }), { key: 'Enter' });
    await act(async () => undefined);
    expect(relay.call).toHaveBeenCalledWith('org.rename', { orgId: ORG, name: 'Renamed' });
    expect(screen.getByText('Renamed')).toBeTruthy();
    expect(readCachedWorkspace('acct-a')?.name).toBe('Renamed');
  });

  it('a refusal by the server shows its text and caches nothing new', async () => {
    answerRole('owner', { data: null, error: { message: 'only an owner or admin can rename this workspace' } });
    await mount();
    const cached = window.localStorage.getItem(WORKSPACE_CACHE_PREFIX + 'acct-a');
    fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Workspace name' }), { target: { value: 'Mine' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await act(async () => undefined);
    expect(screen.getByText('Only an owner or admin can rename it.')).toBeTruthy();
    expect(window.localStorage.getItem(WORKSPACE_CACHE_PREFIX + 'acct-a')).toBe(cached);
  });

  it.each([
    ['1.234,56', 1234.56],
    ['85,5', 85.5],
    ['150000', null],
    ['', 0],
  ])('the rate %j writes %j', async (typed, expected) => {
    answerRole('owner');
    await mount({ default_hourly_rate: 10 });
    const field = screen.getByRole('textbox', { name: 'Default hourly rate' });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    if (expected === null) {
      expect(writes).toEqual([]);
      expect(screen.getByText('Type an amount like 85 or 85.50.')).toBeTruthy();
    } else {
      expect(writes).toEqual([{ default_hourly_rate: expected }]);
    }
  });

  it('offers a stored isk first as ISK and writes a chosen currency at once', async () => {
    answerRole('owner');
    await mount({ currency: 'isk' });
    const select = screen.getByRole('combobox', { name: 'Currency' }) as HTMLSelectElement;
    expect([...select.options].map((option) => option.value).slice(0, 3)).toEqual(['ISK', 'USD', 'EUR']);
    expect(select.value).toBe('ISK');
    fireEvent.change(select, { target: { value: 'EUR' } });
    expect(writes).toEqual([{ currency: 'EUR' }]);
  });
});
