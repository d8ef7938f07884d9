import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SETTINGS_CLOSE_MS, SettingsSlot } from './SettingsSlot';

vi.mock('../../services/user', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/user')>()),
  useUser: () => ({ currentUser: { id: 'p-1' }, loading: false, updateUserData: async () => ({ id: 'p-1' }) }),
}));

const reduced = (on: boolean) =>
  vi.spyOn(window, 'matchMedia').mockImplementation(
    (query: string) => ({ matches: on && query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
  );

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('SettingsSlot', () => {
  it('closing fades for 200 ms, marks the dialog closing, and ignores a second request', async () => {
    if (!window.matchMedia) Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: () => null });
    reduced(false);
    const onClose = vi.fn();
    render(<SettingsSlot open tab="general" onClose={onClose} />);
    const close = await screen.findAllByRole('button', { name: 'Close settings' });
    vi.useFakeTimers();
    fireEvent.click(close[0]);
    fireEvent.click(close[0]);
    expect(document.querySelector('dialog.nl-settings')?.classList.contains('prefs-closing')).toBe(true);
    act(() => vi.advanceTimersByTime(SETTINGS_CLOSE_MS - 1));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes at once with reduced motion', async () => {
    if (!window.matchMedia) Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: () => null });
    reduced(true);
    const onClose = vi.fn();
    render(<SettingsSlot open tab="general" onClose={onClose} />);
    fireEvent.click((await screen.findAllByRole('button', { name: 'Close settings' }))[0]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
