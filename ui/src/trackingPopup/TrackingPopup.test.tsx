import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { DebugProvider } from '../services/debug/DebugProvider';
import { mountTracking, project, type Harness } from '../test/trackingHarness';
import type { TrackingProfile } from '../services/tracking/TimeTrackingProvider';
import { loadLaterParts } from './popupLaterParts';
import { TrackingPopup, type EmbeddedPopup } from './TrackingPopup';

// The popup fetches its later parts right after its first paint; the cases start from there.
beforeAll(() => loadLaterParts());

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const PROJECTS = [project('p1', 'active', 'Writing'), project('p2', 'active', 'Research'), project('done', 'completed', 'Done'), project('old', 'archived', 'Old')];

async function popup(options: { projects?: ReturnType<typeof project>[]; profile?: TrackingProfile; pages?: string[]; embedded?: EmbeddedPopup } = {}): Promise<Harness> {
  const pages = options.pages ?? [];
  return mountTracking({
    projects: options.projects ?? PROJECTS,
    profile: options.profile ?? { id: 'owner' },
    children: (
      <DebugProvider>
        <TrackingPopup platform="linux" profile={options.profile ?? { id: 'owner' }} onOpenDashboard={(page) => pages.push(page)} embedded={options.embedded} />
      </DebugProvider>
    ),
  });
}

const click = async (h: Harness, element: HTMLElement) => h.act(async () => void fireEvent.click(element));
const candle = (name: 'Start tracking' | 'Stop tracking') => screen.getByRole('button', { name });
const session = () => within(screen.getByRole('group', { name: 'Current session' }));

/** Renders between ticks, as the page does. */
async function advanceInSteps(h: Harness, ms: number) {
  for (let left = ms; left > 0; left -= 10_000) await h.advance(Math.min(10_000, left));
}

describe('the tracking popup', { timeout: 60_000 }, () => {
  it('starts on the selected project from the candle and stops again', async () => {
    const h = await popup();
    expect(screen.getByRole('region', { name: 'Zendaro tracking popup' })).toBeTruthy();
    expect(session().getByText('Not tracking')).toBeTruthy();
    expect(session().queryByRole('button', { name: 'Take a break' })).toBeNull();
    expect(screen.getByRole('button', { name: /Writing/ })).toBeTruthy();

    await click(h, candle('Start tracking'));
    await h.advance(1_000);
    expect(h.value().currentEntry).toMatchObject({ project_id: 'p1', template_id: 'deep-work', is_active: true });
    expect(session().getByText('Live session')).toBeTruthy();
    expect(screen.getByText('Deep Work')).toBeTruthy();

    await click(h, candle('Stop tracking'));
    expect(h.value().isTracking).toBe(false);
    expect(h.store.entries).toHaveLength(1);
    expect(session().getByText('Not tracking')).toBeTruthy();
    h.unmount();
  });

  it('lists only open projects; a pick selects while idle and switches a running session', async () => {
    const pages: string[] = [];
    const h = await popup({ pages });
    const projectButton = screen.getByRole('button', { name: /Writing/ });
    await h.act(async () => void fireEvent.keyDown(projectButton, { key: 'ArrowDown' }));
    const menu = screen.getByRole('menu', { name: 'Switch project' });
    const rows = within(menu).getAllByRole('menuitemradio');
    expect(rows.map((r) => r.textContent)).toEqual([expect.stringContaining('Writing'), expect.stringContaining('Research')]);
    expect(rows[0].getAttribute('aria-checked')).toBe('true');
    // arrow keys move around, End to the last entry
    await h.act(async () => void fireEvent.keyDown(menu, { key: 'End' }));
    expect(document.activeElement?.textContent).toContain('Manage projects');

    await click(h, rows[1]);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(h.store.entries).toHaveLength(0);
    expect(h.value().activeProject?.id).toBe('p2');
    await click(h, candle('Start tracking'));
    expect(h.value().currentEntry?.project_id).toBe('p2');

    await click(h, screen.getByRole('button', { name: /Research/ }));
    await click(h, within(screen.getByRole('menu')).getByRole('menuitemradio', { name: /Writing/ }));
    await h.advance(1_000);
    expect(h.store.entries.map((e) => [e.project_id, e.is_active])).toEqual([
      ['p2', false],
      ['p1', true],
    ]);

    await click(h, screen.getByRole('button', { name: /Writing/ }));
    await click(h, screen.getByRole('menuitem', { name: /Add project/ }));
    await click(h, screen.getByRole('button', { name: 'Open dashboard' }));
    expect(pages).toEqual(['projects/new-project', 'dashboard']);
    h.unmount();
  });

  it('with no projects reads "Select Project" and tracks without one', async () => {
    const h = await popup({ projects: [] });
    expect(screen.getByRole('button', { name: /Select Project/ })).toBeTruthy();
    await click(h, candle('Start tracking'));
    expect(h.value().isTracking).toBe(true);
    expect(h.value().currentEntry?.project_id ?? null).toBeNull();
    h.unmount();
  });

  it('Break starts a focus break inside the work entry, Resume ends it', async () => {
    const h = await popup();
    await click(h, candle('Start tracking'));
    await h.advance(2_000);
    await click(h, session().getByRole('button', { name: 'Take a break' }));
    expect(session().getByText('On a break')).toBeTruthy();
    expect(session().getByRole('button', { name: 'Resume focus' }).textContent).toContain('Resume');
    expect(h.value().templateBreakActive).toBe(true);
    expect(screen.getByRole('button', { name: 'Adjust focus duration' }).textContent).toContain('Paused');
    expect(screen.getByRole('button', { name: 'Adjust break duration' }).textContent).toMatch(/^\d\d:\d\d/);
    await h.advance(3_000);
    expect(h.value().currentEntry?.entry_type).toBe('work');

    await click(h, session().getByRole('button', { name: 'Resume focus' }));
    expect(session().getByText('Live session')).toBeTruthy();
    expect(h.value().templateBreakActive).toBe(false);
    expect(h.store.entries).toHaveLength(1);
    h.unmount();
  });

  it('presets and the inline editor choose the template; a preset minutes pair selects that preset', async () => {
    const h = await popup();
    await click(h, screen.getByRole('button', { name: 'Choose focus template' }));
    const row = screen.getByRole('group', { name: 'Focus templates' });
    expect(within(row).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual([
      'Pomodoro, 25 minutes focus, 5 minutes break',
      'Deep Work, 50 minutes focus, 10 minutes break',
      'Sprint, 15 minutes focus, 3 minutes break',
      '52/17, 52 minutes focus, 17 minutes break',
    ]);
    await click(h, within(row).getByRole('button', { name: /^Pomodoro/ }));
    expect(screen.getByRole('button', { name: 'Choose focus template' }).textContent).toBe('Pomodoro');
    expect(screen.getByRole('button', { name: 'Adjust focus duration' }).textContent).toBe('25mFocus');
    await h.advance(100);
    expect(h.value().activeTemplateId).toBe('pomodoro');

    await click(h, screen.getByRole('button', { name: 'Adjust focus duration' }));
    await click(h, screen.getByRole('button', { name: 'Increase focus' }));
    await click(h, screen.getByRole('button', { name: 'Apply focus duration' }));
    expect(screen.getByRole('button', { name: 'Choose focus template' }).textContent).toBe('Presets');
    expect(screen.getByRole('button', { name: 'Adjust focus duration' }).textContent).toBe('30mFocus');
    await h.advance(100);
    expect(h.value().activeTemplateId).toBe('custom');

    // typed minutes are clamped; Enter applies
    await click(h, screen.getByRole('button', { name: 'Adjust break duration' }));
    const number = screen.getByRole('slider', { name: 'Break minutes' });
    await h.act(async () => {
      fireEvent.click(number);
      fireEvent.keyDown(number, { key: '9' });
      fireEvent.keyDown(number, { key: '9' });
      fireEvent.keyDown(number, { key: 'Enter' });
    });
    expect(screen.getByRole('button', { name: 'Adjust break duration' }).textContent).toBe('30mBreak');
    // Escape closes an open editor without applying
    await click(h, screen.getByRole('button', { name: 'Adjust focus duration' }));
    await h.act(async () => void fireEvent.keyDown(screen.getByRole('slider', { name: 'Focus minutes' }), { key: 'End' }));
    await h.act(async () => void fireEvent.keyDown(document, { key: 'Escape' }));
    expect(screen.getByRole('button', { name: 'Adjust focus duration' }).textContent).toBe('30mFocus');
    h.unmount();
  });

  it('shortening focus below what already ran asks first; confirmed, the break follows', async () => {
    const h = await popup();
    await click(h, candle('Start tracking'));
    // The focus machine adds whatever a step holds; minute steps keep the run short.
    for (let i = 0; i < 30; i += 1) await h.advance(60_000);
    await click(h, screen.getByRole('button', { name: 'Adjust focus duration' }));
    const number = screen.getByRole('slider', { name: 'Focus minutes' });
    await h.act(async () => {
      fireEvent.click(number);
      fireEvent.keyDown(number, { key: '2' });
      fireEvent.keyDown(number, { key: '0' });
      fireEvent.keyDown(number, { key: 'Enter' });
    });
    const confirm = screen.getByRole('group', { name: 'Confirm finishing the current phase' });
    expect(screen.getByText(/^Focus already ran 30m \d\ds$/)).toBeTruthy();
    await click(h, within(confirm).getByRole('button', { name: 'Keep current' }));
    expect(screen.getByRole('button', { name: 'Choose focus template' }).textContent).toBe('Deep Work');

    await click(h, screen.getByRole('button', { name: 'Adjust focus duration' }));
    const again = screen.getByRole('slider', { name: 'Focus minutes' });
    await h.act(async () => {
      fireEvent.click(again);
      fireEvent.keyDown(again, { key: '2' });
      fireEvent.keyDown(again, { key: '0' });
      fireEvent.keyDown(again, { key: 'Enter' });
    });
    await click(h, screen.getByRole('button', { name: 'Finish focus now' }));
    await h.advance(2_000);
    expect(session().getByText('On a break')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Adjust focus duration' }).textContent).toContain('Done');
    h.unmount();
  });

  it('coming back after five minutes away offers to keep or drop the time instead of the focus controls', async () => {
    const profile = { id: 'owner', idle_threshold_minutes: 5, prompt_discard_idle: true };
    const h = await popup({ profile });
    await click(h, candle('Start tracking'));
    await advanceInSteps(h, 320_000);
    expect(session().getByText('Away')).toBeTruthy();
    await h.act(async () => h.value().registerActivity());
    await h.advance(2_000);
    const card = screen.getByRole('group', { name: 'Away time' });
    expect(within(card).getByText('Away 5m · keep this time?')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Choose focus template' })).toBeNull();
    const discard = within(card).getByRole('button', { name: 'Discard \u2014 Drops it from today. The timer keeps going.' });
    expect(discard.getAttribute('title')).toBe('Drops it from today. The timer keeps going.');
    const first = h.value().currentEntry!.id;
    await click(h, discard);
    await h.advance(1_000);
    expect(screen.queryByRole('group', { name: 'Away time' })).toBeNull();
    expect(h.store.entries.find((e) => e.id === first)?.is_active).toBe(false);
    expect(h.value().currentEntry).toMatchObject({ project_id: 'p1', is_active: true });
    expect(screen.getByRole('button', { name: 'Choose focus template' })).toBeTruthy();
    h.unmount();
  });

  it('shows "Goal Achieved" once today reaches the goal', async () => {
    const h = await popup();
    await h.act(async () => h.value().setDailyGoalHours(0.01));
    await click(h, candle('Start tracking'));
    await h.advance(30_000);
    expect(screen.queryByText('Goal Achieved')).toBeNull();
    await h.advance(6_000);
    expect(screen.getByText('Goal Achieved')).toBeTruthy();
    h.unmount();
  });

  it('the embedded form hands toggling to the lesson and opens no pages', async () => {
    const toggles: unknown[] = [];
    const pages: string[] = [];
    const h = await popup({
      pages,
      embedded: { projects: [{ value: 'lesson', label: 'Practice', color: '#123456', timeToday: 60 }], onToggle: (r) => void toggles.push(r) },
    });
    expect(screen.queryByRole('button', { name: 'Close popup' })).toBeNull();
    await click(h, candle('Start tracking'));
    expect(toggles).toEqual([{ tracking: true, projectId: 'lesson', templateId: 'deep-work' }]);
    expect(h.value().isTracking).toBe(false);
    await click(h, screen.getByRole('button', { name: 'Open dashboard' }));
    const request = new Event('candle:project-switch-request', { cancelable: true });
    act(() => void window.dispatchEvent(request));
    expect(request.defaultPrevented).toBe(false);
    expect(pages).toEqual([]);
    h.unmount();
  });

  it('a project switch request opens the dashboard and is marked handled', async () => {
    const pages: string[] = [];
    const h = await popup({ pages });
    const request = new Event('candle:project-switch-request', { cancelable: true });
    act(() => void window.dispatchEvent(request));
    expect(request.defaultPrevented).toBe(true);
    expect(pages).toEqual(['dashboard']);
    h.unmount();
  });
});

describe('the tracking surface report', () => {
  it('says shown while the reporting screen is mounted, and gone after', async () => {
    const { render } = await import('@testing-library/react');
    const { TrackingSurfaceReport, useReportTrackingSurface } = await import('./trackingSurfaceReport');
    const heard: boolean[] = [];
    const report = (shown: boolean) => void heard.push(shown);
    function Screen() {
      useReportTrackingSurface();
      return null;
    }
    const view = render(<TrackingSurfaceReport value={report}><Screen /></TrackingSurfaceReport>);
    expect(heard).toEqual([true]);
    view.rerender(<TrackingSurfaceReport value={report}>{null}</TrackingSurfaceReport>);
    expect(heard).toEqual([true, false]);
    view.unmount();
  });
});
