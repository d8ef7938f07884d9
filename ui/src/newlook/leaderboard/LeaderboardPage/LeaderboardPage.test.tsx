// The leaderboard page over a stood-in service, auth state and records.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LeaderboardMe, LeaderboardResult, LeaderboardRow } from '../../../services/leaderboard';

const state = vi.hoisted(() => ({
  auth: { user: { id: 'u-1' } as { id: string } | null, loading: false, sessionStatus: 'restored' as string },
  configured: true,
  retryRestore: vi.fn(async () => 'restored'),
}));

const service = vi.hoisted(() => ({
  fetchLeaderboardTop: vi.fn(),
  fetchLeaderboardMe: vi.fn(),
  joinLeaderboard: vi.fn(),
  leaveLeaderboard: vi.fn(),
  reportLeaderboardName: vi.fn(),
  submitLeaderboardWeeks: vi.fn(),
}));

vi.mock('../../../services/auth/AuthProvider', () => ({ useAuth: () => ({ ...state.auth, retryRestore: state.retryRestore }) }));
vi.mock('../../../services/buildConfig', async (importOriginal) => ({ ...(await importOriginal<object>()), hasBackendConfig: () => state.configured }));
vi.mock('../../data/dataHooks', () => ({ useRecords: () => ({ records: [], loading: false, error: null, refresh: vi.fn() }) }));
vi.mock('../../../services/leaderboard', async (importOriginal) => ({ ...(await importOriginal<object>()), ...service }));

const { LeaderboardPage, toEntry } = await import('./LeaderboardPage');

const ok = <T,>(value: T): LeaderboardResult<T> => ({ ok: true, value });
const row = (rank: number, name: string, extra: Partial<LeaderboardRow> = {}): LeaderboardRow => ({
  key: `k-${rank}`,
  rank,
  tied: false,
  name,
  country: '',
  minutes: 600 - rank * 30,
  days: 3,
  isMe: false,
  ...extra,
});
const ME_OUT: LeaderboardMe = { joined: false, name: '', country: '', hidden: false, hiddenReason: null, rank: null, minutes: 0, days: 0, people: 0 };
const meIn = (extra: Partial<LeaderboardMe> = {}): LeaderboardMe => ({ ...ME_OUT, joined: true, name: 'Ada L', rank: 1, minutes: 90, days: 1, people: 5, ...extra });

function serve(rows: LeaderboardRow[], me: LeaderboardMe) {
  service.fetchLeaderboardTop.mockResolvedValue(ok(rows));
  service.fetchLeaderboardMe.mockResolvedValue(ok(me));
}

const say = vi.fn();
async function open() {
  const view = render(<LeaderboardPage say={say} />);
  await act(async () => undefined);
  return view;
}
const nameField = () => screen.getByLabelText('Display name') as HTMLInputElement;

beforeEach(() => {
  state.auth = { user: { id: 'u-1' }, loading: false, sessionStatus: 'restored' };
  state.configured = true;
  state.retryRestore.mockReset().mockResolvedValue('restored');
  for (const fn of Object.values(service)) fn.mockReset();
  service.submitLeaderboardWeeks.mockResolvedValue(ok(true));
  say.mockReset();
});

afterEach(cleanup);

describe('access', () => {
  it.each([
    ['signed-out', () => (state.auth = { user: null, loading: false, sessionStatus: 'none' }), 'Sign in to Zendaro to see the leaderboard.', "The board lives on Zendaro's servers"],
    ['offline', () => (state.auth = { user: null, loading: false, sessionStatus: 'offline' }), "You're offline.", 'The leaderboard needs a connection.'],
    ['unconfigured', () => (state.configured = false), "The leaderboard isn't available here.", "This copy of Zendaro isn't connected"],
    ['error', () => service.fetchLeaderboardTop.mockResolvedValue({ ok: false, reason: 'error' }), "The leaderboard didn't load.", 'Something went wrong on our side.'],
  ])('%s shows its title and text, and "Try again" only where it can help', async (access, arrange, title, text) => {
    serve([], ME_OUT);
    arrange();
    await open();
    const panel = screen.getByRole('status');
    expect(within(panel).getByRole('heading').textContent).toBe(title);
    expect(panel.textContent).toContain(text);
    expect(Boolean(within(panel).queryByRole('button', { name: 'Try again' }))).toBe(access === 'offline' || access === 'error');
  });

  it('"Try again" while offline asks the auth provider to retry the restore, then loads the board it brings', async () => {
    state.auth = { user: null, loading: false, sessionStatus: 'offline' };
    serve([row(1, 'Bo')], ME_OUT);
    const view = await open();
    expect(service.fetchLeaderboardTop).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await act(async () => undefined);
    expect(state.retryRestore).toHaveBeenCalledTimes(1);
    expect(service.fetchLeaderboardTop).not.toHaveBeenCalled();
    state.auth = { user: { id: 'u-1' }, loading: false, sessionStatus: 'restored' };
    view.rerender(<LeaderboardPage say={say} />);
    await screen.findByText('Bo');
  });

  it('a failed reload keeps the last board and marks it not updated', async () => {
    serve([row(1, 'Bo')], meIn({ rank: null, minutes: 0 }));
    await open();
    await screen.findByText('Bo');
    service.submitLeaderboardWeeks.mockResolvedValue(ok(true));
    service.fetchLeaderboardTop.mockResolvedValue({ ok: false, reason: 'offline' });
    fireEvent.click(screen.getByRole('button', { name: 'Change name' }));
    fireEvent.change(nameField(), { target: { value: 'Ada M' } });
    service.joinLeaderboard.mockResolvedValue(ok(true));
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText('Not updated');
    expect(screen.getByText('Bo')).toBeTruthy();
  });
});

describe('the board', () => {
  it('with two people the thin stage counts them and the list is everyone this week', async () => {
    serve([row(1, 'Bo'), row(2, 'Cy')], ME_OUT);
    await open();
    await screen.findByText('The podium fills once three people have joined.');
    expect(screen.getByText(/2 of 3 this week\. Everyone who joins is listed below\./)).toBeTruthy();
    const list = screen.getByRole('list', { name: 'Everyone this week' });
    expect(within(list).getAllByRole('listitem')).toHaveLength(2);
    expect(screen.getByText('Your place appears here once you join.')).toBeTruthy();
  });

  it('five people fill the podium and places 4 and 5, and a pinned own row shows the gap', async () => {
    serve([1, 2, 3, 4, 5].map((rank) => row(rank, `P${rank}`)), meIn({ rank: 9, minutes: 30 }));
    await open();
    const podium = await screen.findByRole('list', { name: 'Podium' });
    expect(within(podium).getAllByRole('listitem').map((item) => item.getAttribute('data-place'))).toEqual(['2', '1', '3']);
    expect(within(screen.getByRole('list', { name: 'Places 4 to 10' })).getAllByRole('listitem')).toHaveLength(2);
    expect(screen.getByText('3 more people')).toBeTruthy();
    expect(within(screen.getByRole('list', { name: 'Your place' })).getByText('Ada L')).toBeTruthy();
  });

  it('names are shown as text, never as markup', async () => {
    serve([row(1, '<b>Bo</b>'), row(2, '<img src=x onerror=alert(1)>')], ME_OUT);
    const view = await open();
    await screen.findByText('<b>Bo</b>');
    expect(view.container.querySelector('b, img[src="x"]')).toBeNull();
  });

  it('toEntry keys a row without a key by rank and name', () => {
    expect(toEntry(row(4, 'Bo', { key: '', country: 'DE' }))).toMatchObject({ id: '4-Bo', initials: 'BO', country: 'DE', you: false, value: 480 });
  });
});

describe('reporting', () => {
  async function openJoinedBoard() {
    serve([row(1, 'Bo'), row(2, 'Ada L', { isMe: true })], meIn());
    await open();
    await screen.findByText('Bo');
  }

  it('confirms with typographic quotes; Cancel returns the focus to the flag', async () => {
    await openJoinedBoard();
    const flag = screen.getByRole('button', { name: 'Report Bo' });
    fireEvent.click(flag);
    expect(screen.getByText(/Report the name/).textContent).toBe('Report the name \u201CBo\u201D? Reports can\u2019t be taken back, and a name three people report is hidden from the board.');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Report Bo' })));
    expect(screen.getByText(/Names are each member's own choice/)).toBeTruthy();
  });

  it('a false answer says so and reloads; a true one turns the flag into a disabled "Reported"', async () => {
    await openJoinedBoard();
    service.reportLeaderboardName.mockResolvedValueOnce(ok(false)).mockResolvedValueOnce(ok(true));
    const loads = service.fetchLeaderboardTop.mock.calls.length;
    fireEvent.click(screen.getByRole('button', { name: 'Report Bo' }));
    fireEvent.click(screen.getByRole('button', { name: 'Report' }));
    await waitFor(() => expect(say).toHaveBeenCalledWith(expect.stringContaining('That report didn\u2019t go through.')));
    expect(service.reportLeaderboardName).toHaveBeenCalledWith('k-1');
    await waitFor(() => expect(service.fetchLeaderboardTop.mock.calls.length).toBeGreaterThan(loads));
    fireEvent.click(screen.getByRole('button', { name: 'Report Bo' }));
    fireEvent.click(screen.getByRole('button', { name: 'Report' }));
    const reported = await screen.findByRole('button', { name: 'Reported' });
    expect((reported as HTMLButtonElement).disabled).toBe(true);
    expect(reported.getAttribute('title')).toBe('Reported');
    expect(say).toHaveBeenLastCalledWith('Thanks. \u201CBo\u201D is reported. A name three people report is hidden.');
  });

  it.each([
    ['not joined', ME_OUT, 'Join the leaderboard to report a name.'],
    ['hidden', meIn({ hidden: true, hiddenReason: 'reports' }), 'You can\u2019t report names while your entry is hidden.'],
  ])('while %s a flag only explains why not', async (_case, me, text) => {
    serve([row(1, 'Bo')], me);
    await open();
    fireEvent.click(await screen.findByRole('button', { name: 'Report Bo' }));
    expect(say).toHaveBeenCalledWith(text);
    expect(screen.queryByText(/Report the name/)).toBeNull();
  });
});

describe('joining', () => {
  it('shows a name problem only after the field was left or the form submitted, and disables submit', async () => {
    serve([], ME_OUT);
    await open();
    const field = await waitFor(nameField);
    fireEvent.change(field, { target: { value: 'A' } });
    const submit = screen.getByRole('button', { name: 'Join the leaderboard' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    expect(screen.queryByText('Use at least 2 characters.')).toBeNull();
    fireEvent.blur(field);
    expect(screen.getByText('Use at least 2 characters.')).toBeTruthy();
    fireEvent.change(field, { target: { value: '  Ada   L ' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(submit.disabled).toBe(false);
  });

  it('sends the normalised name and the country, submits the sums, and says so', async () => {
    serve([], ME_OUT);
    await open();
    service.joinLeaderboard.mockResolvedValue(ok(true));
    fireEvent.change(await waitFor(nameField), { target: { value: '  Ada   L ' } });
    serve([row(1, 'Ada L', { isMe: true })], meIn());
    fireEvent.submit(nameField().form!);
    await screen.findByText("You're on the leaderboard");
    expect(service.joinLeaderboard).toHaveBeenCalledWith('Ada L', '');
    expect(service.submitLeaderboardWeeks).toHaveBeenCalled();
    expect(say).toHaveBeenCalledWith('You\u2019re on the leaderboard as Ada L.');
  });

  it.each([
    ['cooldown', 'You can change your name once a day.', null],
    ['invalid', 'That name can\u2019t be used. Try another one.', null],
    ['offline', null, 'Couldn\u2019t join. Check your connection and try again.'],
    ['error', null, 'Couldn\u2019t join the leaderboard. Try again in a moment.'],
  ])('a "%s" answer shows under the name or is announced', async (reason, problem, announced) => {
    serve([], ME_OUT);
    await open();
    service.joinLeaderboard.mockResolvedValue({ ok: false, reason });
    fireEvent.change(await waitFor(nameField), { target: { value: 'Ada L' } });
    fireEvent.submit(nameField().form!);
    await waitFor(() => expect(service.joinLeaderboard).toHaveBeenCalled());
    await act(async () => undefined);
    if (problem) expect(screen.getByRole('alert').textContent).toBe(problem);
    if (announced) expect(say).toHaveBeenCalledWith(announced);
  });

  it('leaving asks first, then removes the entry', async () => {
    serve([row(1, 'Ada L', { isMe: true })], meIn());
    await open();
    fireEvent.click(await screen.findByRole('button', { name: 'Leave' }));
    expect(screen.getByText('Your entry is removed right away.')).toBeTruthy();
    service.leaveLeaderboard.mockResolvedValue(ok(true));
    serve([], ME_OUT);
    fireEvent.click(screen.getByRole('button', { name: 'Leave the leaderboard' }));
    await screen.findByRole('button', { name: 'Join the leaderboard' });
    expect(say).toHaveBeenCalledWith('You left the leaderboard. Your entry was removed.');
  });
});

describe('the country picker', () => {
  async function openPicker() {
    serve([], ME_OUT);
    await open();
    const trigger = await screen.findByRole('button', { name: /Don't show/ });
    fireEvent.click(trigger);
    const search = screen.getByLabelText('Find a country') as HTMLInputElement;
    return { trigger, search };
  }
  const options = () => screen.getAllByRole('option').map((option) => option.textContent);

  it.each([
    ['ital', 'ItalyIT'],
    ['côte', 'Côte d’IvoireCI'],
    ['cote', 'Côte d’IvoireCI'],
    ['DE', 'GermanyDE'],
  ])('typing "%s" lists %s first', async (query, first) => {
    const { search } = await openPicker();
    fireEvent.change(search, { target: { value: query } });
    expect(options()[0]).toBe(first);
  });

  it('says when nothing matches', async () => {
    const { search } = await openPicker();
    fireEvent.change(search, { target: { value: 'zzq' } });
    expect(screen.getByText('No country matches \u201Czzq\u201D.')).toBeTruthy();
  });

  it('arrow keys and Enter choose; Escape gives the focus back to the trigger', async () => {
    const { trigger, search } = await openPicker();
    fireEvent.change(search, { target: { value: 'ital' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(trigger.textContent).toContain('Italy');
    fireEvent.click(trigger);
    const again = screen.getByLabelText('Find a country');
    fireEvent.keyDown(again, { key: 'ArrowDown' });
    fireEvent.keyDown(again, { key: 'Enter' });
    expect(screen.getByRole('button', { name: /Afghanistan/ })).toBe(trigger);
    fireEvent.click(trigger);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Country' })).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });
});
