import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readWidgetPrefs, WIDGET_PREFS_KEY } from '../../../services/widget/widgetPrefs';
import { SettingsModal } from '../SettingsModal';

const user = vi.hoisted(() => ({
  value: {
    currentUser: null as null | Record<string, unknown>,
    loading: false,
    updateUserData: (() => Promise.resolve({})) as (id: string, changes: Record<string, unknown>) => Promise<unknown>,
  },
}));
vi.mock('../../../services/user', () => ({ useUser: () => user.value }));
vi.mock('../../../services/updater', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../services/updater')>()),
  getAppVersion: () => Promise.resolve('0.4.1'),
}));

let writes: Array<Record<string, unknown>>;

async function openWidget(profile: Record<string, unknown> = {}) {
  user.value.currentUser = { id: 'p-1', ...profile };
  render(<SettingsModal open initialTab="moments" onClose={vi.fn()} />);
  await act(async () => undefined);
}

const row = (key: string) => within(document.querySelector(`[data-moment="${key}"]`) as HTMLElement);

beforeEach(() => {
  writes = [];
  user.value.updateUserData = vi.fn(async (_id: string, changes: Record<string, unknown>) => {
    writes.push(changes);
    return {};
  });
  (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__ = { platform: 'linux' };
});
afterEach(() => {
  vi.useRealTimers();
  window.localStorage.clear();
  delete (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__;
});

describe('Widget tab', () => {
  it('shows every group with its moments, captions and Try it only for today and coming', async () => {
    await openWidget();
    expect(screen.getByRole('tab', { name: 'Widget' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Show, chime and the lines you mute stay on this device.')).toBeTruthy();
    expect(screen.getByText('Each line on or off. Try it makes the candle say it on your desktop.')).toBeTruthy();
    for (const title of ['On the candle now', 'Coming', 'Later']) expect(screen.getByText(title)).toBeTruthy();
    expect(row('reset').getByText('Soon')).toBeTruthy();
    expect(row('reset').getByText('A desktop notification today · same switch as Notifications')).toBeTruthy();
    expect(row('idle').getByText('Same switch as Notifications')).toBeTruthy();
    expect(row('estimate').queryByRole('button', { name: /Try/ })).toBeNull();
    expect(row('estimate').queryByRole('switch')).toBeNull();
    expect(document.querySelector('[data-moment="meeting"]')).toBeNull();
    expect(row('week').getByRole('button', { name: 'Try Your week' })).toBeTruthy();
  });

  it('words each row’s line with the sample values', async () => {
    await openWidget({ time_format: '24h' });
    const lines: Array<[string, string]> = [
      ['idle', 'Quiet here — still counting.'],
      ['autostart-lit', 'Your project opened — candle lit.'],
      ['session-hour', '1h deep. Focused.'],
      ['idle-return-offer', 'Away 6m. Keep it or drop it?'],
      ['app-suggest', 'VS Code usually means Your project. Switch?'],
      ['reset', '52 minutes in. Short break?'],
      // Without a store to read the week from, the line points to the Dashboard.
      ['week', '0m today. Your week is on the Dashboard.'],
    ];
    for (const [key, line] of lines) {
      expect([key, document.querySelector(`[data-moment="${key}"] .prefs-moment-line`)?.textContent]).toEqual([key, line]);
    }
    expect(document.querySelector('[data-moment="check-in"] .prefs-moment-line')?.textContent).toMatch(/^What did you do since \d\d:\d\d\?$/);
  });

  it('each gate drives its own switch: a profile field, a mute kept per device, the suggestion switch', async () => {
    await openWidget({ idle_reminder_enabled: true });
    fireEvent.click(row('idle').getByRole('switch'));
    await act(async () => undefined);
    expect(writes).toEqual([{ idle_reminder_enabled: false }]);

    const hourMark = row('session-hour').getByRole('switch');
    expect(hourMark.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(hourMark);
    expect(readWidgetPrefs().mutedMoments).toEqual(['session-hour']);
    expect(JSON.parse(window.localStorage.getItem(WIDGET_PREFS_KEY) ?? '{}').mutedMoments).toEqual(['session-hour']);
    expect(row('session-hour').getByRole('switch').getAttribute('aria-checked')).toBe('false');
    fireEvent.click(row('session-hour').getByRole('switch'));
    expect(readWidgetPrefs().mutedMoments).toEqual([]);

    fireEvent.click(row('app-suggest').getByRole('switch'));
    expect(window.localStorage.getItem('zendaro:app-suggestions-enabled')).toBe('0');
    expect(writes).toHaveLength(1);
  });

  it('with notifications off only Show the widget and Corner stay usable, and Try it says why', async () => {
    await openWidget({ notifications_enabled: false });
    expect(screen.getByText('Notifications are off, so the candle keeps quiet. Turn them on in Notifications.')).toBeTruthy();
    const usable = screen.getAllByRole('switch').filter((node) => !(node as HTMLButtonElement).disabled);
    expect(usable.map((node) => node.getAttribute('aria-label'))).toEqual(['Show the widget']);
    expect((screen.getByRole('radio', { name: 'Right' }) as HTMLButtonElement).disabled).toBe(false);
    const tryIdle = row('idle').getByRole('button', { name: 'Try Idle' }) as HTMLButtonElement;
    expect(tryIdle.disabled).toBe(true);
    expect(tryIdle.title).toBe('Notifications are off');
  });

  it('a hidden widget disables Try it; the corner and show switch are device preferences', async () => {
    await openWidget();
    fireEvent.click(screen.getByRole('radio', { name: 'Right' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Show the widget' }));
    expect(readWidgetPrefs()).toMatchObject({ side: 'right', enabled: false });
    expect(row('idle').getByRole('button', { name: 'Try Idle' }).title).toBe('Show the widget first');
    expect(writes).toEqual([]);
  });

  it('Try it outside the desktop app shows its result in the dialog toast for 2.6 s', async () => {
    vi.useFakeTimers();
    await openWidget();
    fireEvent.click(row('goal-reached').getByRole('button', { name: 'Try Goal reached' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByText('Try it works in the desktop app')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2600);
    });
    expect(screen.queryByText('Try it works in the desktop app')).toBeNull();
  });

  it('"How it looks" draws the nine stills on the tab’s sample values, before the guard rails', async () => {
    await openWidget({ time_format: '24h' });
    const looks = document.querySelector('[data-section="looks"]') as HTMLElement;
    expect(within(looks).getByText('How it looks')).toBeTruthy();
    expect(within(looks).getByText('Every state at full size, on your projects.')).toBeTruthy();
    expect(looks.nextElementSibling?.getAttribute('data-section')).toBe('guard-rails');
    const figures = [...looks.querySelectorAll('figure.widget-still')];
    expect(figures.map((f) => f.getAttribute('data-still'))).toEqual(['rest', 'hover', 'ask', 'away', 'status', 'switch', 'note', 'suggest', 'goal']);
    // No projects and not tracking: the placeholder project, the sample session and the worded check-in.
    const ask = looks.querySelector('[data-still="ask"]') as HTMLElement;
    expect(ask.querySelector('.widget-message__text')?.textContent).toMatch(/^What did you do since \d\d:\d\d\?$/);
    expect(ask.querySelector('.widget-message__text')?.textContent).toBe(document.querySelector('[data-moment="check-in"] .prefs-moment-line')?.textContent);
    expect(ask.querySelector('.widget-message__line')?.textContent).toBe('42m on Your project since 15:30.');
    expect(looks.querySelector('[data-still="rest"] .desktop-widget__name')?.textContent).toBe('Your project');
    expect(looks.querySelector('[data-still="goal"] .widget-message__text')?.textContent).toBe('Goal reached — 8h today. Well done.');
  });
});
