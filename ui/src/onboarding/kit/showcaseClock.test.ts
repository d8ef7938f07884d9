// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  SHOWCASE_SCENES, advanceClock, clockAt, isShowcaseStill, pauseClock, restartScene, resumeClock, startSceneOf, timeLeft,
} from './showcaseClock';

describe('the showcase clock', () => {
  it('shows each scene for its own length, and start follows earn', () => {
    expect(SHOWCASE_SCENES.map((scene) => [scene.id, scene.lengthMs])).toEqual([
      ['start', 4400], ['follow', 4800], ['away', 5600], ['earn', 4600],
    ]);
    let clock = resumeClock(clockAt(0), 0);
    const changes: Array<[number, string]> = [];
    for (let now = 0; now <= 19500; now += 100) {
      const next = advanceClock(clock, now);
      if (next.scene !== clock.scene) changes.push([now, SHOWCASE_SCENES[next.scene].id]);
      clock = next;
    }
    expect(changes).toEqual([[4400, 'follow'], [9200, 'away'], [14800, 'earn'], [19400, 'start']]);
  });

  it('keeps the time left while hidden', () => {
    let clock = resumeClock(clockAt(1), 1000);
    clock = pauseClock(clock, 3000);
    expect(clock.remainingMs).toBe(2800);
    expect(timeLeft(clock, 50000)).toBeNull();
    expect(advanceClock(clock, 50000).scene).toBe(1);
    clock = resumeClock(clock, 60000);
    expect(timeLeft(clock, 61000)).toBe(1800);
    expect(advanceClock(clock, 62799).scene).toBe(1);
    expect(advanceClock(clock, 62800).scene).toBe(2);
  });

  it('restarts the full length after a hover', () => {
    let clock = resumeClock(clockAt(2), 0);
    clock = pauseClock(clock, 5000);
    expect(clock.remainingMs).toBe(600);
    clock = resumeClock(restartScene(clock), 9000);
    expect(timeLeft(clock, 9000)).toBe(5600);
    expect(advanceClock(clock, 14599).scene).toBe(2);
  });

  it.each([
    [undefined, true, true],
    [undefined, false, false],
    [true, false, true],
    [false, true, false],
  ])('is still when asked (%s) or, when not asked, under reduced motion (%s)', (still, reduced, expected) => {
    expect(isShowcaseStill(still, reduced)).toBe(expected);
  });

  it.each([
    [2, 2], [3, 3], [0, 0], [undefined, 0], [4, 0], [-1, 0], [1.5, 0], ['2', 0],
  ])('starts on scene %s as %s', (given, scene) => {
    expect(startSceneOf(given)).toBe(scene);
  });
});
