// The four tones a project colour gives the calendar's cards: text and fill for the light and the
// dark theme. Three preset colours have tones chosen by hand; any other is derived in OKLCH.
import type { CSSProperties } from 'react';
import { linearToHex, oklabToLinear, srgbToOklab, type Rgb } from './oklab';

export interface ProjectTones {
  lightText: string;
  lightFill: string;
  darkText: string;
  darkFill: string;
}

const PRESETS: Record<string, ProjectTones> = {
  '#e9a45a': { lightText: '#9d561e', lightFill: '#f9e8d9', darkText: '#f0b578', darkFill: '#483328' },
  '#60bb98': { lightText: '#287659', lightFill: '#e2f0e8', darkText: '#74d4a6', darkFill: '#233e33' },
  '#809de0': { lightText: '#3c68b2', lightFill: '#e5edfa', darkText: '#91b6f7', darkFill: '#283b56' },
};

// (lightness, chroma scale, chroma cap) of each tone.
const TONE_SHAPES: Record<keyof ProjectTones, [number, number, number]> = {
  lightText: [0.52, 1, Infinity],
  lightFill: [0.942, 0.2, Infinity],
  darkText: [0.795, 1, 0.11],
  darkFill: [0.343, 1, 0.042],
};

const GAMUT_LO = -0.0001;
const GAMUT_HI = 1.0001;
const CHROMA_STEP = 0.9;
const MAX_CHROMA_STEPS = 24;

const HEX = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i;

/** "#rrggbb" in lower case, or null when the text is not three or six hex digits. */
function normalizeHex(colour: string): string | null {
  const digits = HEX.exec(colour)?.[1]?.toLowerCase();
  if (!digits) return null;
  return `#${digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits}`;
}

const channelsOf = (hex: string): Rgb => [1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16)) as Rgb;

const inGamut = (channels: Rgb): boolean => channels.every((c) => c >= GAMUT_LO && c <= GAMUT_HI);

function oklchToHex(L: number, chroma: number, hue: number): string {
  let C = chroma;
  let channels = oklabToLinear({ L, a: C * Math.cos(hue), b: C * Math.sin(hue) });
  for (let step = 0; step < MAX_CHROMA_STEPS && !inGamut(channels); step += 1) {
    C *= CHROMA_STEP;
    channels = oklabToLinear({ L, a: C * Math.cos(hue), b: C * Math.sin(hue) });
  }
  return linearToHex(channels);
}

function deriveTones(hex: string): ProjectTones {
  const { a, b } = srgbToOklab(channelsOf(hex));
  const chroma = Math.hypot(a, b);
  const hue = Math.atan2(b, a);
  const tone = ([L, scale, cap]: [number, number, number]) => oklchToHex(L, Math.min(chroma * scale, cap), hue);
  return {
    lightText: tone(TONE_SHAPES.lightText),
    lightFill: tone(TONE_SHAPES.lightFill),
    darkText: tone(TONE_SHAPES.darkText),
    darkFill: tone(TONE_SHAPES.darkFill),
  };
}

// For the life of the page, per colour text as given: cards ask on every render.
const cache = new Map<string, ProjectTones | null>();

/** The tones of a project colour, or null when the colour cannot be read (draw the neutral style). */
export function projectTones(colour: string | null | undefined): ProjectTones | null {
  if (typeof colour !== 'string') return null;
  const held = cache.get(colour);
  if (held !== undefined) return held;
  const hex = normalizeHex(colour);
  const tones = hex ? (PRESETS[hex] ?? deriveTones(hex)) : null;
  cache.set(colour, tones);
  return tones;
}

export type ToneStyle = CSSProperties & Record<'--cal-lc' | '--cal-lf' | '--cal-dc' | '--cal-df', string>;

/** The card's custom properties for the tones, or nothing for the neutral style. */
export function toneStyle(tones: ProjectTones | null): ToneStyle | undefined {
  if (!tones) return undefined;
  return { '--cal-lc': tones.lightText, '--cal-lf': tones.lightFill, '--cal-dc': tones.darkText, '--cal-df': tones.darkFill };
}
