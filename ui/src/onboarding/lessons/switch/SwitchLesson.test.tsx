import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { settle, type ManualClock } from '../../../test/manualClock';
import { mountLesson, quietConsole } from '../lessonHarness';
import { SwitchLesson, type SwitchDeps } from './SwitchLesson';

beforeEach(() => {
  quietConsole();
  vi.spyOn(document, 'hasFocus').mockReturnValue(true);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function fakeDeps(clock: { now(): number }, front: { app: string | null }, iconKey = '00ab'): SwitchDeps & { lookups: number; hostFocus: ((focused: boolean) => void) | null } {
  const deps = {
    lookups: 0,
    hostFocus: null as ((focused: boolean) => void) | null,
    onWindowFocus: (handler: (focused: boolean) => void) => {
      deps.hostFocus = handler;
      return () => {
        deps.hostFocus = null;
      };
    },
    frontmostApp: async () => front.app,
    iconRows: async () => {
      deps.lookups += 1;
      return [{ app_name: 'Figma', icon_key: iconKey }];
    },
    iconsDir: async () => '/profiles/u1/app_icons',
    imageLoads: async () => true,
    now: () => clock.now(),
  };
  return deps;
}

async function mount(front: { app: string | null }, iconKey?: string) {
  const memory = { switchVisits: null as unknown };
  let deps: ReturnType<typeof fakeDeps> | null = null;
  const l = await mountLesson(({ answers, practice, clock }) => {
    deps ??= fakeDeps(clock as ManualClock, front, iconKey);
    return <SwitchLesson answers={answers} practice={practice} memory={memory} clock={clock} deps={deps} />;
  });
  const act = (run: () => void) =>
    l.h.act(async () => {
      run();
      await settle();
    });
  return { ...l, memory, deps: () => deps!, act };
}

const list = () => within(screen.getByRole('list', { name: 'What I caught' }));

describe('the switch lesson', { timeout: 30_000 }, () => {
  it('idle until the practice starts; then a trip of Figma then Code is caught with the welcome back', async () => {
    const front = { app: 'Figma' as string | null };
    const l = await mount(front);
    expect(screen.getByText('Light the candle first.')).toBeTruthy();
    expect(screen.getByText('Start here')).toBeTruthy();
    await l.act(() => fireEvent.click(screen.getByRole('button', { name: 'Start the practice' })));
    await l.h.advance(0);
    expect(l.store.entries[0]).toMatchObject({ project_id: 'p1', is_active: true });
    expect(screen.getByText('Your candle is running.')).toBeTruthy();

    await l.act(() => window.dispatchEvent(new Event('blur')));
    await l.h.advance(1000);
    expect(screen.getByText('Tracking your time in Figma')).toBeTruthy();
    await l.h.advance(8500);
    front.app = 'code';
    await l.h.advance(3500);
    // The toast stays while the trip is open.
    expect(screen.getByText('Tracking your time in Code')).toBeTruthy();
    await l.act(() => window.dispatchEvent(new Event('focus')));
    await l.h.advance(0);
    expect(screen.getByText('Welcome back.')).toBeTruthy();
    expect(screen.getByText("You were away 13s. Here's what I caught.")).toBeTruthy();
    expect(screen.getByText('Welcome back: 13s in another app')).toBeTruthy();
    expect(list().getByText('Figma')).toBeTruthy();
    expect(list().getByText('0:10')).toBeTruthy();
    expect(list().getByText('0:03')).toBeTruthy();
    expect((list().getByRole('img', { name: 'Figma' }) as HTMLImageElement).src).toContain('00ab.png');
    expect(list().getByRole('img', { name: 'Code' }).textContent).toBe('C');
    await l.h.advance(2800);
    expect(screen.queryByText('Welcome back: 13s in another app')).toBeNull();
    // Looked up at once and again 4000 ms later.
    await l.h.advance(1200);
    expect(l.deps().lookups).toBe(2);
  });

  it('a short trip records nothing, an unreadable one is "Another app", a refused icon key shows the letter', async () => {
    const front = { app: null as string | null };
    const l = await mount(front, '../x');
    await l.act(() => fireEvent.click(screen.getByRole('button', { name: 'Start the practice' })));
    await l.h.advance(0);
    await l.act(() => window.dispatchEvent(new Event('blur')));
    await l.h.advance(1500);
    await l.act(() => window.dispatchEvent(new Event('focus')));
    expect(screen.getByText('Your candle is running.')).toBeTruthy();
    await l.act(() => document.dispatchEvent(new Event('visibilitychange')));
    await l.act(() => window.dispatchEvent(new Event('blur')));
    await l.h.advance(10000);
    await l.act(() => window.dispatchEvent(new Event('focus')));
    await l.h.advance(0);
    expect(list().getByText('Another app')).toBeTruthy();
    expect(list().getByText('0:10')).toBeTruthy();
    front.app = 'Figma';
    await l.act(() => window.dispatchEvent(new Event('blur')));
    await l.h.advance(3000);
    await l.act(() => window.dispatchEvent(new Event('focus')));
    await l.h.advance(0);
    expect(list().getByRole('img', { name: 'Figma' }).textContent).toBe('F');
  });

  it('the dock opens a pick with its toast; leaving closes it; the record survives a new visit without the open trip', async () => {
    const front = { app: 'Slack' as string | null };
    const l = await mount(front);
    await l.act(() => fireEvent.click(screen.getByRole('button', { name: 'Start the practice' })));
    await l.h.advance(0);
    await l.act(() => fireEvent.click(screen.getByRole('button', { name: 'or try it here' })));
    expect(screen.getByRole('group', { name: 'Apps to switch to' })).toBeTruthy();
    await l.act(() => fireEvent.click(screen.getByRole('button', { name: 'VS Code' })));
    expect(screen.getByText('Tracking your time in VS Code.')).toBeTruthy();
    expect(screen.getByText('Tracking your time in VS Code')).toBeTruthy();
    await l.h.advance(4000);
    expect(list().getByText('0:04')).toBeTruthy();
    // The desktop window losing the focus starts the trip as the page's blur does.
    await l.act(() => l.deps().hostFocus!(false));
    await l.h.advance(5000);
    const kept = l.memory.switchVisits as { away: unknown; apps: { app: string }[] };
    expect(kept.away).not.toBeNull();
    expect(kept.apps.map((a) => a.app)).toEqual(['VS Code']);
    // A window title or app name is text, never markup.
    front.app = '<b>Evil</b>';
    await l.h.advance(2000);
    await l.act(() => l.deps().hostFocus!(true));
    await l.h.advance(0);
    expect(list().getByText('<b>Evil</b>')).toBeTruthy();
    expect(document.querySelector('.sl-list b')).toBeNull();
  });
});
