import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { settle } from '../../../test/manualClock';
import { PracticeError, PRACTICE_TEXTS } from '../../practice/practiceSession';
import { mountLesson, quietConsole } from '../lessonHarness';
import { TOGGLE_TEXTS, togglePractice } from './togglePractice';
import { WidgetLesson } from './WidgetLesson';
import { popupScale, POPUP_SIZE, POPUP_SIZE_MAC } from '../timer/timerRules';
import { stageAfter, tourSchedule, widgetZoom } from './widgetRules';

beforeEach(quietConsole);
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(widget = 0) {
  return mountLesson(
    ({ answers, setAnswers, practice, clock, checkpoint }) => (
      <WidgetLesson answers={answers} platform="linux" update={setAnswers} checkpoint={checkpoint} practice={practice} clock={clock} />
    ),
    { widget },
  );
}

const stageShown = () => document.querySelector('[data-lesson="widget"]')?.getAttribute('data-stage');
const pointerLabel = () => document.querySelector('.wl-pointer')?.getAttribute('data-pointer-label') ?? null;
const hinted = () => document.querySelector('.widget-icon-button.is-hinted')?.getAttribute('aria-label') ?? null;

describe('widget lesson rules', () => {
  it.each([
    [0, 'hover', 1],
    [0, 'menu-open', 1],
    [0, 'pick', 2],
    [1, 'pick', 2],
    [2, 'hover', 2],
    [2, 'tour-done', 3],
    [1, 'tour-done', 1],
    [3, 'pick', 3],
  ] as const)('stage %s on %s → %s', (from, move, to) => {
    expect(stageAfter(from, move)).toBe(to);
  });

  it('zooms the popup scale × 1.45 to 3 decimals, and plays the hints 1700 ms apart', () => {
    expect(widgetZoom({ width: 1000, height: 800 }, 'linux')).toBe(1.45);
    expect(widgetZoom({ width: 1000, height: 500 }, 'linux')).toBe(Math.round(popupScale({ width: 1000, height: 500 }, POPUP_SIZE) * 1.45 * 1000) / 1000);
    expect(widgetZoom({ width: 1000, height: 500 }, 'macos')).toBe(Math.round(popupScale({ width: 1000, height: 500 }, POPUP_SIZE_MAC) * 1.45 * 1000) / 1000);
    expect(tourSchedule()).toEqual([
      { at: 0, hint: 'break' },
      { at: 1700, hint: 'stop' },
      { at: 3400, hint: 'panel' },
      { at: 5100, hint: null },
    ]);
  });
});

describe('togglePractice', () => {
  const fake = (over: Partial<{ running: boolean; external: boolean; busy: boolean; start: () => Promise<void>; stop: () => Promise<number> }>) => ({
    running: false,
    external: false,
    busy: false,
    start: vi.fn(async () => undefined),
    stop: vi.fn(async () => 0),
    ...over,
  });

  it.each([
    ['start fails', { start: async () => Promise.reject(new Error('boom')) }, TOGGLE_TEXTS.startFailed],
    ['stop fails', { running: true, stop: async () => Promise.reject(new Error('boom')) }, TOGGLE_TEXTS.stopFailed],
    ['start fails with the practice text', { start: async () => Promise.reject(new PracticeError(PRACTICE_TEXTS.busy)) }, PRACTICE_TEXTS.busy],
    ['another session runs', { external: true }, TOGGLE_TEXTS.otherRunning],
  ])('%s: toasts its text', async (_name, over, text) => {
    const toasts: string[] = [];
    const practice = fake(over);
    expect(await togglePractice({ practice, projectId: 'p1', toast: (t) => toasts.push(t.text) })).toBe(false);
    expect(toasts).toEqual([text]);
    if ('external' in over) expect(practice.start).not.toHaveBeenCalled();
  });

  it('starts with the answers project, and stops a running practice', async () => {
    const idle = fake({});
    expect(await togglePractice({ practice: idle, projectId: 'p1', toast: () => undefined })).toBe(true);
    expect(idle.start).toHaveBeenCalledWith({ projectId: 'p1' });
    const running = fake({ running: true });
    expect(await togglePractice({ practice: running, projectId: 'p1', toast: () => undefined })).toBe(true);
    expect(running.stop).toHaveBeenCalled();
  });

  it('starts and stops the real practice from the widget button', async () => {
    const l = await mount(3);
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Start tracking' }));
      await settle();
    });
    await l.h.advance(0);
    expect(l.store.entries[0]).toMatchObject({ project_id: 'p1', is_active: true });
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Stop tracking' }));
      await settle();
    });
    await l.h.advance(0);
    expect(l.h.value().isTracking).toBe(false);
  });
});

describe('the widget lesson', { timeout: 30_000 }, () => {
  it('hover → switch → pick starts the practice with "Now on", then the tour ends in stage 3', async () => {
    const l = await mount(0);
    expect(pointerLabel()).toBe('Hover your widget');
    await l.h.act(async () => {
      fireEvent.pointerEnter(document.querySelector('.lesson-widget')!);
      await settle();
    });
    expect(stageShown()).toBe('1');
    await l.h.advance(200);
    expect(pointerLabel()).toBe('Click to switch projects');
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Not tracking' }));
      await settle();
    });
    await l.h.advance(200);
    expect(screen.getByRole('menu')).toBeTruthy();
    expect(pointerLabel()).toBe('Switch to another project');
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('menuitemradio', { name: /Admin & email/ }));
      await settle();
    });
    await l.h.advance(0);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(stageShown()).toBe('2');
    // The practice starts with the answers' project; the widget only shows the example.
    expect(l.store.entries[0]).toMatchObject({ project_id: 'p1', is_active: true });
    expect(screen.getByText('Now on Admin & email')).toBeTruthy();
    expect(hinted()).toBe('Take a break');
    await l.h.advance(1700);
    expect(hinted()).toBe('Stop tracking');
    await l.h.advance(1700);
    expect(hinted()).toBe('Open tracking panel');
    await l.h.advance(1700);
    expect(hinted()).toBeNull();
    expect(stageShown()).toBe('3');
    expect(l.answers().lesson.widget).toBe(3);
    expect(screen.getByText('That’s me. I stay above every app.')).toBeTruthy();
    expect(l.moves.filter((m) => m === 'checkpoint')).toHaveLength(3);
    await l.h.advance(2800);
    expect(screen.queryByText('That’s me. I stay above every app.')).toBeNull();
  });

  it('opening the menu first moves from hover straight to switch', async () => {
    const l = await mount(0);
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Not tracking' }));
      await settle();
    });
    expect(stageShown()).toBe('1');
    expect(l.answers().lesson.widget).toBe(1);
  });

  it('with another session running, the start button only says so', async () => {
    const l = await mount(3);
    await l.h.act(async () => {
      await l.h.value().startTracking('p2', null);
      await settle();
    });
    const theirs = l.h.value().currentEntry!.id;
    await l.h.act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Start tracking' }));
      await settle();
    });
    expect(screen.getByText('Another session is running. I leave it alone.')).toBeTruthy();
    expect(l.h.value().currentEntry?.id).toBe(theirs);
    expect(l.store.entries).toHaveLength(1);
  });
});
