import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { AppIcon } from './AppIcon';

afterEach(() => {
  resetBridge();
  window.history.replaceState({}, '', '/');
});

const DIR = 'C:\\Users\\ann\\app_icons';

describe('AppIcon', () => {
  it('shows the cached file, then the known logo after a load error, and never asks for the file again', () => {
    window.history.replaceState({}, '', '/?view=dashboard&host=ws&token=tok');
    new FakeHost('dashboard');
    const { unmount } = render(<AppIcon name="Google Chrome" iconKey="ab12" iconsDir={DIR} size={24} className="row-icon" />);
    const file = screen.getByRole('img', { name: 'Google Chrome' }) as HTMLImageElement;
    const address = new URL(file.src);
    expect(address.pathname).toBe('/local-file');
    expect(address.searchParams.get('path')).toBe('C:/Users/ann/app_icons/ab12.png');
    expect(address.searchParams.get('token')).toBe('tok');
    expect(file).toHaveProperty('width', 24);
    expect(file.draggable).toBe(false);
    expect(file.className).toBe('app-icon row-icon');

    fireEvent.error(file);
    const logo = screen.getByRole('img', { name: 'Google Chrome' }) as HTMLImageElement;
    expect(logo.src).toMatch(/chrome\.svg/);
    unmount();

    render(<AppIcon name="chrome" iconKey="ab12" iconsDir={DIR} />);
    expect((screen.getByRole('img', { name: 'chrome' }) as HTMLImageElement).src).toMatch(/chrome\.svg/);
  });

  it('falls back to a letter tile for an unknown app, "?" without a label', () => {
    render(
      <>
        <AppIcon name="terminal" label="Terminal" iconsDir={null} size={40} />
        <AppIcon name="" iconsDir={null} />
      </>,
    );
    const tile = screen.getByRole('img', { name: 'Terminal' });
    expect(tile.textContent).toBe('T');
    expect(tile.className).toBe('app-icon app-icon-letter');
    expect(tile.style.getPropertyValue('--app-icon-size')).toBe('40px');
    expect(screen.getByRole('img', { name: '?' }).textContent).toBe('?');
  });

  it('without a folder given, reads the cached icons folder from the host', async () => {
    const host = new FakeHost('dashboard');
    host.commands.set('get_app_icons_dir_local', () => '/home/ann/app_icons');
    render(<AppIcon name="Figma" iconKey="ff" />);
    expect((screen.getByRole('img', { name: 'Figma' }) as HTMLImageElement).src).toMatch(/figma\.svg/);
    await expect.poll(() => (screen.getByRole('img', { name: 'Figma' }) as HTMLImageElement).src).toContain('local-file');
    expect(host.invoked('get_app_icons_dir_local')).toHaveLength(1);
  });
});
