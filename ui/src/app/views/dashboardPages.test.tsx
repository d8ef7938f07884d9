import { act, render, screen } from '@testing-library/react';
import { Component, Suspense, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.setConfig({ testTimeout: 30_000 });
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', currency: 'USD' }, loading: false }) }));

const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

class Caught extends Component<{ children: ReactNode }, { error: string | null }> {
  state = { error: null as string | null };
  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
  render() {
    return this.state.error ? <p>failed: {this.state.error}</p> : this.props.children;
  }
}

const props = { route: 'x', page: 'x', navigate: () => undefined, openDrawer: () => undefined, openSettings: () => undefined, say: () => undefined };

beforeEach(() => vi.resetModules());
afterEach(async () => (await import('../../platform/host')).resetBridge());

describe('dashboard pages that render without suspending', () => {
  it('show nothing while the chunk loads, then the page; begin runs once; a later mount is drawn at once', async () => {
    const { directPage } = await import('./dashboardPages');
    let arrive!: () => void;
    const begin = vi.fn();
    const Page = directPage(
      () => new Promise((resolve) => (arrive = () => resolve({ default: ({ route }) => <h1>page {route}</h1> }))),
      begin,
    );
    const first = render(
      <Suspense fallback={<p>fallback</p>}>
        <Page {...props} />
      </Suspense>,
    );
    await settle();
    expect(screen.queryByText('fallback')).toBeNull();
    expect(screen.queryByRole('heading')).toBeNull();
    expect(begin).toHaveBeenCalledTimes(1);
    await act(async () => arrive());
    expect(screen.getByRole('heading', { name: 'page x' })).toBeTruthy();
    first.unmount();

    render(<Page {...props} route="y" />);
    expect(screen.getByRole('heading', { name: 'page y' })).toBeTruthy();
    expect(begin).toHaveBeenCalledTimes(1);
  });

  it('a chunk that fails to load throws to the error boundary, as a lazy page does', async () => {
    const { directPage } = await import('./dashboardPages');
    const Page = directPage(() => Promise.reject(new Error('chunk gone')));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <Caught>
        <Page {...props} />
      </Caught>,
    );
    await settle();
    expect(screen.getByText('failed: chunk gone')).toBeTruthy();
  });

  it('the board route reads the tasks once, begun beside its chunk, and draws its cards', async () => {
    const { FakeHost } = await import('../../test/fakeHost');
    const host = new FakeHost('dashboard');
    host.commands.set('get_projects_local', () => []);
    host.commands.set('get_clients_local', () => []);
    host.commands.set('get_tasks_local', () => [
      { id: 'a', user_id: 'u', title: 'Write the brief', project_id: null, status: 'todo', done_at: null, planned_date: null, start_time: null, end_time: null, estimate_minutes: null, position: 0, created_at: '', updated_at: '' },
    ]);
    const { dashboardPage } = await import('./dashboardPages');
    const Board = dashboardPage('board')!;
    render(
      <Suspense fallback={<p>fallback</p>}>
        <Board {...props} route="board" page="board" />
      </Suspense>,
    );
    // Neither suspended (a revealed fallback holds the page back) nor read before the render ends.
    expect(screen.queryByText('fallback')).toBeNull();
    expect(host.invoked('get_tasks_local')).toHaveLength(0);
    // The page's chunk loads on first use, which a full run's loaded machine can take seconds to transform.
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Write the brief' })).toBeTruthy(), { timeout: 10_000 });
    expect(screen.getByRole('heading', { name: 'Tasks board' })).toBeTruthy();
    expect(host.invoked('get_tasks_local')).toHaveLength(1);
  }, 30_000);
});
