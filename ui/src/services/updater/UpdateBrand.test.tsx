import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Profiler } from 'react';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform';
import { UpdateBrand } from './UpdateBrand';
import { resetUpdaterService } from './UpdaterService';
import { useUpdateStatus } from './useUpdateStatus';

const settle = async () => {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
};

/** A dashboard-like window: the main window's states arrive as remote events. */
async function followerWindow(view = 'dashboard') {
  document.documentElement.dataset.windowView = view;
  const host = new FakeHost(view);
  resetUpdaterService();
  const send = async (state: unknown) => {
    host.fire('zendaro:update-status-remote', state);
    await settle();
  };
  return { host, send };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  resetBridge();
  resetUpdaterService();
  delete document.documentElement.dataset.windowView;
});

describe('UpdateBrand', () => {
  it('shows the brand, then the download, the install and the restart as the updater goes', async () => {
    const { send } = await followerWindow();
    render(<UpdateBrand />);
    await settle();
    expect(screen.getByText('Zendaro')).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();

    await send({ phase: 'downloading', version: '0.4.2', received: 0 });
    const unknown = screen.getByRole('progressbar', { name: 'Downloading the update' });
    expect(unknown.hasAttribute('data-indeterminate')).toBe(true);
    expect(screen.getByRole('status').textContent).toBe('Updating');

    await send({ phase: 'downloading', version: '0.4.2', received: 1, total: 100 });
    const bar = screen.getByRole('progressbar', { name: 'Downloading the update' });
    expect(bar.hasAttribute('data-indeterminate')).toBe(false);
    // A barely started download still shows a sliver.
    expect((bar.firstElementChild as HTMLElement).style.transform).toBe('scaleX(0.04)');
    await send({ phase: 'downloading', version: '0.4.2', received: 60, total: 100 });
    expect(bar.getAttribute('aria-valuenow')).toBe('60');
    expect((bar.firstElementChild as HTMLElement).style.transform).toBe('scaleX(0.6)');

    await send({ phase: 'ready', version: '0.4.2' });
    expect(document.querySelector('.update-brand__name')?.textContent).toBe('Update ready');
    expect(screen.getByRole('button', { name: 'Restart to install the update' }).textContent).toBe('Restart');
    expect(screen.getByRole('status').textContent).toBe('Update ready');

    await send({ phase: 'installing', version: '0.4.2' });
    expect(screen.getByRole('progressbar', { name: 'Installing the update' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Installing the update');

    await send({ phase: 'error', version: '0.4.2', message: 'IO error: x' });
    expect(screen.getByText('Zendaro')).toBeTruthy();
  });

  it('asks the main window to install from "Restart", without starting a window drag', async () => {
    const { host, send } = await followerWindow();
    const drag = vi.fn();
    render(
      <div onMouseDown={drag}>
        <UpdateBrand />
      </div>,
    );
    await settle();
    await send({ phase: 'ready', version: '0.4.2' });
    const restart = screen.getByRole('button', { name: 'Restart to install the update' });
    fireEvent.mouseDown(restart);
    fireEvent.click(restart);
    await settle();
    expect(drag).not.toHaveBeenCalled();
    expect(host.emitted('zendaro:update-apply')).toEqual([expect.objectContaining({ target: 'main' })]);
  });

  it('renders again only when what it shows changes', async () => {
    const { send } = await followerWindow();
    let commits = 0;
    render(
      <Profiler id="brand" onRender={() => commits++}>
        <UpdateBrand />
      </Profiler>,
    );
    await settle();
    await send({ phase: 'downloading', version: '0.4.2', received: 100, total: 10000 });
    const before = commits;
    for (const received of [110, 120, 130, 140]) await send({ phase: 'downloading', version: '0.4.2', received, total: 10000 });
    expect(commits).toBe(before);
    await send({ phase: 'downloading', version: '0.4.2', received: 200, total: 10000 });
    expect(commits).toBe(before + 1);
  });

  it.each([
    ['in the widget', 'mini', true],
    ['when switched off', 'dashboard', false],
  ])('stays the plain brand %s', async (_name, view, enabled) => {
    const { host, send } = await followerWindow(view);
    render(<UpdateBrand enabled={enabled} />);
    await settle();
    await send({ phase: 'ready', version: '0.4.2' });
    expect(screen.getByText('Zendaro')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    expect(host.emitted('zendaro:update-status-request')).toEqual([]);
  });
});

describe('useUpdateStatus', () => {
  it('asks the main window once for its state and follows it', async () => {
    const { host, send } = await followerWindow();
    const { result, unmount } = renderHook(() => useUpdateStatus());
    await settle();
    expect(result.current).toEqual({ phase: 'idle' });
    expect(host.emitted('zendaro:update-status-request')).toEqual([expect.objectContaining({ target: 'main' })]);
    await send({ phase: 'none' });
    expect(result.current).toEqual({ phase: 'none' });
    await send({ phase: 'bogus' });
    expect(result.current).toEqual({ phase: 'none' });
    unmount();
    expect(host.listening.has('zendaro:update-status-remote')).toBe(false);
  });
});
