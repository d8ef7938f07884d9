import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { TimeTrackingValue } from '../services/tracking/TimeTrackingProvider';

const host = vi.hoisted(() => ({
  handlers: new Map<string, Array<(payload: unknown) => void>>(),
  invoke: vi.fn(async () => null),
  emitTo: vi.fn(async () => undefined),
}));

vi.mock('../platform', async (original) => ({
  ...(await original<typeof import('../platform')>()),
  isDesktopHost: () => true,
  invoke: host.invoke,
  emitTo: host.emitTo,
  emit: vi.fn(async () => undefined),
  listen: async (event: string, handler: (payload: unknown) => void) => {
    host.handlers.set(event, [...(host.handlers.get(event) ?? []), handler]);
    return () => host.handlers.set(event, (host.handlers.get(event) ?? []).filter((h) => h !== handler));
  },
}));

const tracking = vi.hoisted(() => ({ value: null as unknown as TimeTrackingValue }));
vi.mock('../services/tracking/TimeTrackingProvider', () => ({ useTimeTracking: () => tracking.value }));

const { DesktopWidget } = await import('./DesktopWidget');

const fire = (event: string, payload: unknown = null) =>
  act(async () => {
    for (const handler of host.handlers.get(event) ?? []) handler(payload);
  });

function context(change: Partial<TimeTrackingValue> = {}): TimeTrackingValue {
  return {
    isTracking: true,
    activityStatus: 'active',
    currentEntry: { entry_type: 'work' },
    templateBreakActive: false,
    focusSessionInfo: null,
    activeProject: { id: 'p1', name: '<b>Site</b>', color: '#336699' },
    liveTotalSeconds: 3900,
    dailyGoalHours: 8,
    refreshProjects: vi.fn(async () => []),
    ...change,
  } as unknown as TimeTrackingValue;
}

beforeEach(() => {
  host.handlers.clear();
  host.invoke.mockClear();
  host.emitTo.mockClear();
  localStorage.clear();
});

describe('DesktopWidget', () => {
  it('on mount repairs the transparency and reads the projects, again on each "projects" change', async () => {
    tracking.value = context();
    render(<DesktopWidget />);
    await act(async () => undefined);
    expect(host.invoke).toHaveBeenCalledWith('repair_window_transparency');
    expect(tracking.value.refreshProjects).toHaveBeenCalledTimes(1);
    await fire('zendaro:data-changed', { kind: 'time-entries' });
    expect(tracking.value.refreshProjects).toHaveBeenCalledTimes(1);
    await fire('zendaro:data-changed', { kind: 'projects' });
    expect(tracking.value.refreshProjects).toHaveBeenCalledTimes(2);
  });

  it('draws the lit candle and the pill; a name from elsewhere is text only', async () => {
    tracking.value = context();
    const { container } = render(<DesktopWidget />);
    await act(async () => undefined);
    const pill = screen.getByRole('button', { name: '<b>Site</b>, 1h 5m. Switch project' });
    expect(pill.textContent).toBe('<b>Site</b>1h 5m');
    expect(pill.querySelector('b')).toBeNull();
    const candle = container.querySelector('.candle-art') as HTMLElement;
    expect(candle.dataset.lit).toBe('true');
    expect(candle.dataset.stage).toBe('2');
    expect(screen.getByRole('button', { name: 'Open Zendaro' })).toBeTruthy();
  });

  it('a break: unlit, "Break", the tools as on a break; while closed they are inert and out of the tab order', async () => {
    tracking.value = context({ templateBreakActive: true });
    const { container } = render(<DesktopWidget />);
    await act(async () => undefined);
    expect((container.querySelector('.candle-art') as HTMLElement).dataset.lit).toBe('false');
    expect(screen.getByRole('button', { name: 'Break. Switch project' })).toBeTruthy();
    const group = container.querySelector('[aria-label="Tracking controls"]') as HTMLElement;
    expect(group.hasAttribute('inert')).toBe(true);
    const buttons = [...group.querySelectorAll('button')];
    expect(buttons.map((b) => [b.getAttribute('aria-label'), b.textContent, b.disabled, b.tabIndex])).toEqual([
      ['Stop tracking. End the break first', 'Stop', true, -1],
      ['Back to work', 'Resume', false, -1],
    ]);
    act(() => buttons[1].click());
    expect(host.emitTo).toHaveBeenCalledWith('main', 'tracking:request-break', { source: 'widget' });
  });

  it('takes its side from the prefs; a side move whose window calls fail keeps it and still says the move ended', async () => {
    localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ side: 'right' }));
    tracking.value = context({ isTracking: false, currentEntry: null });
    const { container } = render(<DesktopWidget />);
    await act(async () => undefined);
    const root = container.firstElementChild as HTMLElement;
    expect(root.dataset.side).toBe('right');
    expect(screen.getByRole('button', { name: 'Not tracking. Start on a project' })).toBeTruthy();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await fire('widget:prefs-changed', { side: 'top' });
    await act(async () => undefined);
    expect(root.dataset.side).toBe('right');
    expect(warn).toHaveBeenCalledWith('[WIDGET] side move failed', expect.anything());
    const moving = host.emitTo.mock.calls.filter((c) => (c as unknown[])[1] === 'widget:moving').map((c) => (c as unknown[])[2]);
    expect(moving).toEqual([{ moving: true, until: expect.any(Number) }, { moving: false, until: 0 }]);
    warn.mockRestore();
  });

  it('keeps the page pinned at 0, 0', async () => {
    tracking.value = context();
    render(<DesktopWidget />);
    await act(async () => undefined);
    document.documentElement.scrollTop = 40;
    document.dispatchEvent(new Event('scroll'));
    expect(document.documentElement.scrollTop).toBe(0);
  });

  describe('the message slot', () => {
    const offer = (over: Record<string, unknown> = {}) => ({
      id: 'entry-1:100',
      priority: 'idle-return',
      moment: 'idle-return-offer',
      text: 'Away 5m. Keep it or drop it? <img src=x>',
      actions: [{ id: 'idle-keep', label: 'Keep' }, { id: 'idle-discard', label: 'Discard' }],
      ttlMs: 300_000,
      deadlineAt: Date.now() + 1750,
      ...over,
    });
    const sent = (event: string) => (host.emitTo.mock.calls as unknown[][]).filter((c) => c[1] === event).map((c) => [c[0], c[2]]);

    it('shows a message with its buttons as text, answers "shown", and reports a press', async () => {
      tracking.value = context();
      render(<DesktopWidget />);
      await act(async () => undefined);
      await fire('widget:message', offer());
      expect(sent('widget:message-ack')).toEqual([['main', { id: 'entry-1:100', disposition: 'shown' }]]);
      const card = screen.getByRole('alertdialog');
      expect(card.textContent).toContain('Away 5m. Keep it or drop it? <img src=x>');
      expect(card.querySelector('img')).toBeNull();
      expect(card.querySelector('.widget-message__life')).not.toBeNull();
      await act(async () => screen.getByRole('button', { name: 'Drop it' }).click());
      expect(sent('widget:action')).toEqual([['main', { messageId: 'entry-1:100', actionId: 'idle-discard', source: 'widget' }]]);
      expect(screen.queryByRole('alertdialog')).toBeNull();
    });

    it('"Dismiss" reports it expired; a cancel takes a notice down without a word; a stale one never shows', async () => {
      tracking.value = context();
      render(<DesktopWidget />);
      await act(async () => undefined);
      await fire('widget:message', offer());
      await act(async () => screen.getByRole('button', { name: 'Dismiss' }).click());
      expect(sent('widget:message-expired')).toEqual([['main', { id: 'entry-1:100' }]]);
      await fire('widget:message', offer({ id: 'n1', actions: [], text: 'Kept. Back to it.', ttlMs: 8000 }));
      expect(screen.getByRole('status').textContent).toContain('Kept. Back to it.');
      await fire('widget:message-cancel', { id: 'n1' });
      expect(screen.queryByRole('status')).toBeNull();
      await fire('widget:message', offer({ id: 'late', deadlineAt: Date.now() - 1 }));
      expect(sent('widget:message-ack').at(-1)).toEqual(['main', { id: 'late', disposition: 'dropped-stale' }]);
      expect(sent('widget:message-expired')).toHaveLength(1);
    });

    it('runs a notice out after its lifetime and tells main', async () => {
      vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
      try {
        tracking.value = context();
        render(<DesktopWidget />);
        await act(async () => undefined);
        await fire('widget:message', offer({ id: 'n1', actions: [], text: 'Lit on Site.', ttlMs: 8000 }));
        await act(async () => vi.advanceTimersByTime(7_500));
        expect(screen.getByRole('status')).toBeTruthy();
        await act(async () => vi.advanceTimersByTime(500));
        expect(screen.queryByRole('status')).toBeNull();
        expect(sent('widget:message-expired')).toEqual([['main', { id: 'n1' }]]);
      } finally {
        vi.useRealTimers();
      }
    });
  });

  describe('the cards', () => {
    const sent = (event: string) => (host.emitTo.mock.calls as unknown[][]).filter((c) => c[1] === event).map((c) => c[2]);
    const ask = {
      id: 'ask-1',
      priority: 'check-in',
      moment: 'check-in',
      text: 'What did you do since 3:10 PM?',
      actions: [{ id: 'checkin-skip', label: 'Skip' }, { id: 'checkin-switch', label: 'Switch' }, { id: 'checkin-note', label: 'Pin note', tone: 'primary' }],
      ttlMs: 120_000,
      checkIn: { sinceMs: Date.now() - 20 * 60_000, entryId: 'e1', projectId: 'p1' },
    };

    it('a check-in is the form: typing holds it and keeps the widget busy; Enter pins the note', async () => {
      tracking.value = context();
      render(<DesktopWidget />);
      await act(async () => undefined);
      await fire('widget:message', { ...ask, deadlineAt: Date.now() + 2000 });
      const input = screen.getByRole('textbox', { name: 'What you did' });
      expect(screen.getByRole('button', { name: 'Switch project' })).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Pin note' }).hasAttribute('disabled')).toBe(true);
      await act(async () => {
        input.focus();
        fireEvent.change(input, { target: { value: 'Outline done' } });
      });
      expect(screen.getByRole('alertdialog').dataset.held).toBe('true');
      await fire('widget:message', { id: 'c1', priority: 'idle-return', moment: 'idle-return-offer', text: 'Away 6m. Keep it or drop it?', actions: [], ttlMs: 8000, deadlineAt: Date.now() + 2000 });
      expect(sent('widget:message-ack').at(-1)).toEqual({ id: 'c1', disposition: 'dropped-busy' });
      await act(async () => fireEvent.keyDown(input, { key: 'Enter' }));
      await act(async () => undefined);
      const saved = (host.invoke.mock.calls as unknown[][]).find((c) => c[0] === 'create_workbook_note_local');
      expect(saved?.[1]).toMatchObject({ body: 'Outline done', source: 'check_in', timeEntryId: 'e1', projectId: 'p1' });
      expect(sent('widget:action')).toEqual([{ messageId: 'ask-1', actionId: 'checkin-noted', source: 'widget' }]);
      expect(screen.getByRole('status').textContent).toMatch(/^Pinned to \d{1,2}:\d{2}/);
    });

    it('the check-in\'s "Switch project" answers main and opens the project menu', async () => {
      tracking.value = context({ projects: [{ id: 'p1', name: 'Site', status: 'active', color: '#336699' }] } as never);
      render(<DesktopWidget />);
      await act(async () => undefined);
      await fire('widget:message', { ...ask, deadlineAt: Date.now() + 2000 });
      await act(async () => screen.getByRole('button', { name: 'Switch project' }).click());
      expect(sent('widget:action')).toEqual([{ messageId: 'ask-1', actionId: 'checkin-switch', source: 'widget' }]);
      expect(screen.getByRole('menu', { name: 'Switch project' })).toBeTruthy();
    });

    it('a card shows its badge, line and visual; texts stay text', async () => {
      tracking.value = context();
      render(<DesktopWidget />);
      await act(async () => undefined);
      await fire('widget:message', {
        id: 'w1',
        priority: 'coach',
        moment: 'week',
        text: '<b>12h</b> this week across 4 days.',
        actions: [],
        ttlMs: 20_000,
        deadlineAt: Date.now() + 2000,
        week: { seconds: [3600, 0, 7200, 0, 0, 0, 0], today: 2, letters: 'SMTWTFS' },
      });
      const card = screen.getByRole('status');
      expect(card.querySelector('.widget-message__badge')?.textContent).toBe('Your week');
      expect(card.querySelector('b')).toBeNull();
      expect([...card.querySelectorAll('.widget-week__letter')].map((l) => l.textContent).join('')).toBe('SMTWTFS');
      expect(card.querySelector('.widget-message__line')?.textContent).toBe('Your Friday summary. The Dashboard has the rest.');
    });
  });
});
