// sRGB to OKLab and back (Björn Ottosson's matrices). Linear channels are returned unclamped so a
// caller can tell a colour outside sRGB.

export interface Oklab {
  L: number;
  a: number;
  b: number;
}

export type Rgb = [number, number, number];

const decode = (c: number): number => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const encode = (c: number): number => (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055);

/** Channels 0..255 to OKLab. */
export function srgbToOklab([r8, g8, b8]: Rgb): Oklab {
  const r = decode(r8 / 255);
  const g = decode(g8 / 255);
  const b = decode(b8 / 255);
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {
    L: 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    a: 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    b: 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  };
}

/** OKLab to linear sRGB, unclamped. */
export function oklabToLinear({ L, a, b }: Oklab): Rgb {
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
}

/** Linear channels clamped into sRGB and written "#rrggbb". */
export function linearToHex(channels: Rgb): string {
  return `#${channels
    .map((c) => Math.round(encode(Math.min(1, Math.max(0, c))) * 255))
    .map((v) => v.toString(16).padStart(2, '0'))
    .join('')}`;
}
