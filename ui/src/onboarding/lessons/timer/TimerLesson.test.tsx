import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { settle } from '../../../test/manualClock';
import { loadLaterParts } from '../../../trackingPopup/popupLaterParts';
import { mountLesson } from '../lessonHarness';
import { TimerLesson } from './TimerLesson';

beforeAll(() => loadLaterParts());

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function reducedMotion(on: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: on && query.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
}

/** The lesson on a tracking context over a fake store, its answers kept as the journey keeps them. */
async function lesson(reveal: number) {
  let mounted: Awaited<ReturnType<typeof mountLesson>> | null = null;
  mounted = await mountLesson(
    ({ answers, setAnswers, practice, clock, checkpoint }) => (
      <TimerLesson
        answers={answers}
        platform="linux"
        update={(patch) => setAnswers(patch)}
        checkpoint={checkpoint}
        next={() => mounted?.moves.push('next')}
        practice={practice}
        clock={clock}
      />
    ),
    { reveal },
  );
  const { h, clock, store, moves, answers } = mounted;
  const part = (name: string) => document.querySelector(`[data-tp~="${name}"]`) as HTMLElement;
  const click = (element: Element) => h.act(async () => {
    fireEvent.click(element);
    await settle();
  });
  return { h, clock, store, moves, part, click, stage: () => document.querySelector('[data-lesson="timer"]')?.getAttribute('data-stage'), answers };
}

describe('the timer lesson', { timeout: 30_000 }, () => {
  it('swallows a click on the candle before its stage: nothing starts', async () => {
    reducedMotion(true);
    const l = await lesson(0);
    await l.click(l.part('tp-core'));
    await l.h.advance(500);
    expect(l.store.entries).toHaveLength(0);
    expect(l.moves).toEqual([]);
  });

  it('moves forward only: a picked project 0 → 1, "Got it" 1 → 2, a preset 2 → 3, "Got it" 3 → 4, each saved', async () => {
    reducedMotion(true);
    const l = await lesson(0);
    await l.click(l.part('tp-project'));
    await l.h.advance(200);
    await l.click(screen.getByRole('menuitemradio', { name: /Admin/ }));
    expect(l.stage()).toBe('1');
    expect(l.h.value().activeProject?.id).toBe('p2');
    await l.h.advance(200);
    await l.click(screen.getByRole('button', { name: 'Got it' }));
    expect(l.stage()).toBe('2');
    await l.click(l.part('tp-template'));
    await l.click(screen.getAllByRole('button', { name: /minutes focus, \d+ minutes break$/ })[0]);
    expect(l.stage()).toBe('3');
    // A project picked now moves nothing back.
    await l.click(l.part('tp-project'));
    await l.click(screen.getByRole('menuitemradio', { name: /Client site/ }));
    expect(l.stage()).toBe('3');
    await l.h.advance(200);
    await l.click(screen.getByRole('button', { name: 'Got it' }));
    expect(l.stage()).toBe('4');
    expect(l.answers().lesson.reveal).toBe(4);
    expect(l.moves.filter((move) => move === 'checkpoint')).toHaveLength(4);
  });

  it.each([
    ['with motion', 2700, false],
    ['under reduced motion', 1600, true],
  ])('lit %s, the practice runs on the lesson project and the journey moves on after %s ms', async (_name, nextMs, reduced) => {
    reducedMotion(reduced);
    const l = await lesson(4);
    await l.click(l.part('tp-core'));
    await l.h.advance(0);
    expect(l.store.entries).toHaveLength(1);
    expect(l.store.entries[0]).toMatchObject({ project_id: 'p1', is_active: true });
    expect(l.moves).toContain('lit');
    await l.h.advance(nextMs - 1);
    expect(l.moves).not.toContain('next');
    await l.h.advance(1);
    expect(l.moves.filter((move) => move === 'next')).toHaveLength(1);
    // While it lights, the popup takes no clicks: the running practice is not stopped.
    await l.click(l.part('tp-core'));
    expect(l.h.value().isTracking).toBe(true);
  });

  it('with another session running every click is stopped, and the note offers the take-over', async () => {
    reducedMotion(true);
    const l = await lesson(4);
    await l.h.act(async () => {
      await l.h.value().startTracking('p2', null);
      await settle();
    });
    const theirs = l.h.value().currentEntry!.id;
    await l.click(l.part('tp-core'));
    expect(l.h.value().currentEntry?.id).toBe(theirs);
    expect(screen.getByText('Another session is running.')).toBeTruthy();
    await l.click(screen.getByRole('button', { name: 'Stop it and start the practice' }));
    await l.h.advance(0);
    expect(l.store.entries.find((entry) => entry.id === theirs)?.is_active).toBe(false);
    expect(l.h.value().currentEntry).toMatchObject({ project_id: 'p1', is_active: true });
    expect(screen.queryByText('Another session is running.')).toBeNull();
  });
});
