import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clockStore, INITIAL_CLOCK, INITIAL_SESSION, sessionStore } from '../../newlook/data/liveStores';
import { toProjectRecord } from '../../newlook/data/projectModel';
import { uiStore } from '../../newlook/live/uiStore';
import { readWidgetPrefs, WIDGET_PREFS_KEY } from '../../services/widget/widgetPrefs';
import type { TryOutcome } from '../../newlook/settings/tryMoment';
import { WidgetPage } from './WidgetPage';

const user = vi.hoisted(() => ({ value: { currentUser: null as null | Record<string, unknown>, loading: false } }));
vi.mock('../../services/user', () => ({ useUser: () => user.value }));
vi.mock('../../newlook/data/dataHooks', () => ({ useRecords: () => ({ records: [], loading: false, error: null, refresh: async () => undefined }) }));

const row = (id: string, name: string, color: string) => toProjectRecord({ id, user_id: 'u', name, color, billing_method: 'none', status: 'active', created_at: '', updated_at: '' });
const WRITING = row('p1', 'Writing', '#4f7cff');
const REVIEW = row('p2', 'Review', '#60bb98');

function deferred() {
  let resolve!: (value: TryOutcome) => void;
  const promise = new Promise<TryOutcome>((done) => (resolve = done));
  return { promise, resolve };
}

function renderPage(options: { tryMoment?: (key: string) => Promise<TryOutcome> } = {}) {
  const openSettings = vi.fn();
  const say = vi.fn();
  const tryMoment = vi.fn(options.tryMoment ?? (async () => ({ text: 'The candle is saying it on your desktop', delivered: true })));
  render(<WidgetPage openSettings={openSettings} say={say} tryMoment={tryMoment} />);
  return { openSettings, say, tryMoment };
}

const momentButton = (key: string) => document.querySelector(`button[data-moment="${key}"]`) as HTMLButtonElement;
const momentButtons = () => [...document.querySelectorAll<HTMLButtonElement>('button[data-moment]')];
const hint = () => document.querySelector('.wp-hint')?.textContent;

beforeEach(() => {
  user.value.currentUser = { id: 'p-1', notifications_enabled: true, time_format: '12h' };
  sessionStore.set({ ...INITIAL_SESSION, projects: [WRITING, REVIEW], project: WRITING, projectId: WRITING.id });
});

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
  sessionStore.set(INITIAL_SESSION);
  clockStore.set(INITIAL_CLOCK);
});

describe('Widget page', () => {
  it('shows the heading, every moment but the meeting, the stills and the five guard rails', () => {
    renderPage();
    expect(screen.getByRole('heading', { level: 1, name: 'Your candle, on the desktop' })).toBeTruthy();
    expect(screen.getByText('Desktop widget')).toBeTruthy();
    expect(document.querySelector('.wp-status')?.textContent).toBe('Not tracking');
    expect(hint()).toBe('Tap a moment. The candle says it on your desktop.');
    expect(momentButtons()).toHaveLength(22);
    expect(momentButton('meeting')).toBeNull();
    expect(momentButton('block-start')).toBeTruthy();
    expect(within(momentButton('app-suggest')).getByText('VS Code usually means Review. Switch?')).toBeTruthy();
    expect(momentButton('app-suggest').title).toBe('VS Code usually means Review. Switch?');
    expect(document.querySelectorAll('figure.widget-still')).toHaveLength(9);
    const rails = [...document.querySelectorAll('.wp-rail-list li')].map((li) => li.textContent);
    expect(rails).toHaveLength(5);
    expect(rails[2]).toBe('Follows the screen you work on, not the mouse.');
  });

  it('with notifications off says the candle keeps quiet, offers Notifications and disables every moment', () => {
    user.value.currentUser = { id: 'p-1', notifications_enabled: false };
    const { openSettings } = renderPage();
    const callout = document.querySelector('.wp-callout') as HTMLElement;
    expect(within(callout).getByText('Notifications are off, so the candle keeps quiet.')).toBeTruthy();
    fireEvent.click(within(callout).getByRole('button', { name: 'Open Notifications' }));
    expect(openSettings).toHaveBeenCalledWith('notifications');
    expect(momentButtons().every((b) => b.disabled)).toBe(true);
  });

  it('with the widget switched off says it cannot speak; "Show the widget" switches it on and the moments wake', () => {
    window.localStorage.setItem(WIDGET_PREFS_KEY, JSON.stringify({ enabled: false }));
    renderPage();
    const callout = document.querySelector('.wp-callout') as HTMLElement;
    expect(within(callout).getByText('The widget is switched off, so it cannot speak.')).toBeTruthy();
    expect(momentButtons().every((b) => b.disabled)).toBe(true);
    expect(screen.getByRole('switch', { name: 'Show the widget' }).getAttribute('aria-checked')).toBe('false');
    fireEvent.click(within(callout).getByRole('button', { name: 'Show the widget' }));
    expect(readWidgetPrefs().enabled).toBe(true);
    expect(document.querySelector('.wp-callout')).toBeNull();
    expect(momentButtons().some((b) => b.disabled)).toBe(false);
    expect(screen.getByRole('switch', { name: 'Show the widget' }).getAttribute('aria-checked')).toBe('true');
  });

  it('a try asks the candle, holds the other moments, marks its own busy, then shows and says the result and stays speaking until the next try', async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    const { tryMoment, say } = renderPage({ tryMoment: () => answers.shift()!.promise });
    fireEvent.click(momentButton('goal-reached'));
    expect(tryMoment).toHaveBeenCalledWith('goal-reached');
    expect(hint()).toBe('Asking the candle…');
    expect(momentButton('goal-reached').getAttribute('aria-busy')).toBe('true');
    expect(momentButton('goal-reached').disabled).toBe(false);
    expect(momentButtons().filter((b) => b.disabled)).toHaveLength(21);
    // Pressed again while it runs: still one try.
    fireEvent.click(momentButton('goal-reached'));
    expect(tryMoment).toHaveBeenCalledTimes(1);

    await act(async () => first.resolve({ text: 'The candle is saying it on your desktop', delivered: true }));
    expect(hint()).toBe('The candle is saying it on your desktop');
    expect(say).toHaveBeenCalledWith('The candle is saying it on your desktop');
    expect(momentButton('goal-reached').dataset.speaking).toBe('true');
    expect(momentButtons().some((b) => b.disabled)).toBe(false);

    fireEvent.click(momentButton('idle'));
    expect(momentButton('goal-reached').dataset.speaking).toBeUndefined();
    await act(async () => second.resolve({ text: 'The candle is busy with a note, menu or card. Close it, then try again.', delivered: false }));
    expect(hint()).toBe('The candle is busy with a note, menu or card. Close it, then try again.');
    expect(say).toHaveBeenLastCalledWith('The candle is busy with a note, menu or card. Close it, then try again.');
    expect(document.querySelector('[data-speaking]')).toBeNull();
  });

  it('not tracking, the hour mark reads "1h deep. Focused." whatever the focus block', () => {
    sessionStore.update({ technique: { ...INITIAL_SESSION.technique, workSeconds: 25 * 60 } });
    renderPage();
    expect(within(momentButton('session-hour')).getByText('1h deep. Focused.')).toBeTruthy();
  });

  it.each([
    ['not tracking', { tracking: false, onBreak: false }, 'Not tracking', 'Not tracking. Start here, or light the candle from the widget.', 'Start on'],
    ['tracking', { tracking: true, onBreak: false }, 'Tracking Writing', 'Counting on Writing.', 'Switch to'],
    ['on a break', { tracking: true, onBreak: true }, 'On a break', 'On a break. The candle calls you back when it ends.', 'Switch to'],
  ])('%s: the status, the line under Start and the chips’ titles', (_name, state, status, line, verb) => {
    sessionStore.update(state);
    renderPage();
    expect(document.querySelector('.wp-status')?.textContent).toBe(status);
    expect(screen.getByText(line)).toBeTruthy();
    const chips = within(screen.getByRole('group', { name: 'Project' })).getAllByRole('button');
    expect(chips.map((c) => [c.textContent, c.title, c.getAttribute('aria-pressed')])).toEqual([
      ['Writing', `${verb} Writing`, state.tracking ? 'true' : 'false'],
      ['Review', `${verb} Review`, 'false'],
    ]);
    expect(screen.getByRole('button', { name: state.tracking ? 'Stop' : 'Start' })).toBeTruthy();
    expect((screen.getByRole('button', { name: state.onBreak ? 'Resume' : 'Break' }) as HTMLButtonElement).disabled).toBe(!state.tracking);
  });

  it('Right now sends its requests through the dashboard’s store, and the links open Settings at the widget', () => {
    const toggle = vi.spyOn(uiStore, 'toggleTracking').mockResolvedValue();
    const switchTo = vi.spyOn(uiStore, 'switchProject').mockResolvedValue();
    const { openSettings } = renderPage();
    fireEvent.click(screen.getByRole('button', { name: 'Start' }));
    expect(toggle).toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Review' }));
    expect(switchTo).toHaveBeenCalledWith('p2');
    fireEvent.click(screen.getByRole('switch', { name: 'Chime' }));
    expect(readWidgetPrefs().chime).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Every widget setting' }));
    expect(openSettings).toHaveBeenCalledWith('widget');
  });
});
