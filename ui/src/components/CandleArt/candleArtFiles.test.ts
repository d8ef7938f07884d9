// @vitest-environment node
// The committed art against the stage table, and against what the script writes today.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { candleArtFiles } from '../../../scripts/make-candle-art.mjs';
import { candleStages } from './stages';

const committed = (name: string) => readFileSync(new URL(`../../../public/Candles/${name}`, import.meta.url), 'utf8');

function pathPoints(d: string): Array<[number, number]> {
  const numbers = (d.match(/-?\d+(\.\d+)?/g) ?? []).map(Number);
  const points: Array<[number, number]> = [];
  for (let i = 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
  return points;
}

describe('candle art files', () => {
  it.each(candleStages.map((s) => [s.stage, s] as const))('%i.svg: the canvas view box and the wax body on its row', (stage, row) => {
    const text = committed(`${stage}.svg`);
    expect(text).toContain('viewBox="0 0 863 966"');
    const d = text.match(/id="wax-body" d="([^"]+)"/)?.[1];
    expect(d).toBeTruthy();
    const points = pathPoints(d!);
    const xs = points.map((p) => p[0]);
    const ys = points.map((p) => p[1]);
    expect(Math.min(...xs)).toBe(row.x);
    expect(Math.max(...xs)).toBe(row.x + row.imageWidth);
    expect(Math.min(...ys)).toBe(row.imageY);
    expect(Math.max(...ys)).toBe(966);
  });

  it('wick and flame on their boxes and colours', () => {
    const stick = committed('stick.svg');
    expect(stick).toContain('viewBox="0 0 48.62 248.32"');
    expect(stick).toContain('fill="#6b2f18"');
    const fire = committed('fire.svg');
    expect(fire).toContain('viewBox="0 0 233.64 354.64"');
    expect(fire).toMatch(/radialGradient[\s\S]*stop-color="#f04d23"[\s\S]*stop-color="#fcb23a"/);
  });

  it('the committed files are what the script writes', () => {
    for (const [name, text] of candleArtFiles()) expect(committed(name), name).toBe(text);
  });
});
