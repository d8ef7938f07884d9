// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { srgbToOklab } from './oklab';
import { projectTones, toneStyle, type ProjectTones } from './projectTones';

// Counts the conversions behind the cache.
vi.mock('./oklab', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./oklab')>();
  return { ...actual, srgbToOklab: vi.fn(actual.srgbToOklab) };
});

const tones = (lightText: string, lightFill: string, darkText: string, darkFill: string): ProjectTones => ({ lightText, lightFill, darkText, darkFill });

describe('projectTones', () => {
  it.each([
    ['#e9a45a', tones('#9d561e', '#f9e8d9', '#f0b578', '#483328')],
    ['#60bb98', tones('#287659', '#e2f0e8', '#74d4a6', '#233e33')],
    ['#809de0', tones('#3c68b2', '#e5edfa', '#91b6f7', '#283b56')],
    // The same preset written another way.
    ['#60BB98', tones('#287659', '#e2f0e8', '#74d4a6', '#233e33')],
    ['e9a45a', tones('#9d561e', '#f9e8d9', '#f0b578', '#483328')],
    ['#ff0000', tones('#c50c07', '#fee6e1', '#fba193', '#4c302c')],
    ['F00', tones('#c50c07', '#fee6e1', '#fba193', '#4c302c')],
    ['#7c3aed', tones('#7631e5', '#ece9fe', '#bfaffd', '#39354d')],
    // No chroma, no hue: greys.
    ['#ffffff', tones('#696969', '#ececec', '#bcbcbc', '#393939')],
  ])('%s gives %o', (colour, expected) => {
    expect(projectTones(colour)).toEqual(expected);
  });

  it.each(['red', '', '#12345', '#1234567', '#ggg', ' #ff0000', '##fff', null, undefined])('%j gives no tones', (colour) => {
    expect(projectTones(colour)).toBeNull();
    expect(toneStyle(projectTones(colour))).toBeUndefined();
  });

  it('computes a colour once for the life of the page', () => {
    const convert = vi.mocked(srgbToOklab);
    convert.mockClear();
    const first = projectTones('#2a9d8f');
    expect(projectTones('#2a9d8f')).toBe(first);
    expect(convert).toHaveBeenCalledTimes(1);
    // Presets and unreadable colours need no conversion at all.
    projectTones('#809de0');
    projectTones('teal');
    projectTones('teal');
    expect(convert).toHaveBeenCalledTimes(1);
  });

  it('exposes the tones as the four custom properties', () => {
    expect(toneStyle(projectTones('#e9a45a'))).toEqual({ '--cal-lc': '#9d561e', '--cal-lf': '#f9e8d9', '--cal-dc': '#f0b578', '--cal-df': '#483328' });
  });
});

// An OKLab written apart from the module: through CIE XYZ (D65) and the published XYZ-to-LMS
// matrix, inverted numerically here, with its own gamut loop.
describe('the generated tones against an independent OKLab', () => {
  type M = number[][];
  const SRGB_TO_XYZ: M = [
    [0.4124564, 0.3575761, 0.1804375],
    [0.2126729, 0.7151522, 0.072175],
    [0.0193339, 0.119192, 0.9503041],
  ];
  const XYZ_TO_LMS: M = [
    [0.8189330101, 0.3618667424, -0.1288597137],
    [0.0329845436, 0.9293118715, 0.0361456387],
    [0.0482003018, 0.2643662691, 0.633851707],
  ];
  const LMS_TO_LAB: M = [
    [0.2104542553, 0.793617785, -0.0040720468],
    [1.9779984951, -2.428592205, 0.4505937099],
    [0.0259040371, 0.7827717662, -0.808675766],
  ];
  const apply = (m: M, v: number[]) => m.map((row) => row.reduce((sum, x, i) => sum + x * v[i]!, 0));
  const multiply = (a: M, b: M): M => a.map((row) => b[0]!.map((_, j) => row.reduce((sum, x, k) => sum + x * b[k]![j]!, 0)));
  const invert = (m: M): M => {
    const [[a, b, c], [d, e, f], [g, h, i]] = m as [[number, number, number], [number, number, number], [number, number, number]];
    const det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return [
      [(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
      [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
      [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det],
    ];
  };
  const RGB_TO_LMS = multiply(XYZ_TO_LMS, SRGB_TO_XYZ);
  const LMS_TO_RGB = invert(RGB_TO_LMS);
  const LAB_TO_LMS = invert(LMS_TO_LAB);
  const toLinear = (c: number) => (c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4));
  const toGamma = (c: number) => (c <= 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055);

  const lab = (hex: string) => {
    const rgb = [0, 1, 2].map((i) => toLinear(parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255));
    return apply(LMS_TO_LAB, apply(RGB_TO_LMS, rgb).map(Math.cbrt));
  };
  const linearOf = (L: number, C: number, h: number) => apply(LMS_TO_RGB, apply(LAB_TO_LMS, [L, C * Math.cos(h), C * Math.sin(h)]).map((x) => x * x * x));
  const tone = (hex: string, L: number, scale: number, cap: number) => {
    const [, a, b] = lab(hex);
    const h = Math.atan2(b!, a!);
    let C = Math.min(Math.sqrt(a! * a! + b! * b!) * scale, cap);
    let rgb = linearOf(L, C, h);
    const outside = () => rgb.some((c) => c < -0.0001 || c > 1.0001);
    for (let n = 0; n < 24 && outside(); n++) rgb = linearOf(L, (C *= 0.9), h);
    return { channels: rgb.map((c) => Math.round(toGamma(Math.min(1, Math.max(0, c))) * 255)), inside: !outside() };
  };
  const SHAPES: Array<[keyof ProjectTones, number, number, number]> = [
    ['lightText', 0.52, 1, Infinity],
    ['lightFill', 0.942, 0.2, Infinity],
    ['darkText', 0.795, 1, 0.11],
    ['darkFill', 0.343, 1, 0.042],
  ];
  const channelsOf = (hex: string) => [0, 1, 2].map((i) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16));

  it.each(['#ff0000', '#7c3aed', '#2a9d8f', '#00ff00', '#0000ff', '#ffff00'])('%s: each tone matches within one step and lies within sRGB', (colour) => {
    const got = projectTones(colour)!;
    for (const [name, L, scale, cap] of SHAPES) {
      const expected = tone(colour, L, scale, cap);
      expect(expected.inside, `${name} reached sRGB`).toBe(true);
      channelsOf(got[name]).forEach((channel, i) => expect(Math.abs(channel - expected.channels[i]!), `${name} channel ${i}`).toBeLessThanOrEqual(1));
    }
  });
});
