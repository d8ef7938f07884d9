#!/usr/bin/env node
// Writes the candle art into public/Candles: one wax body per stage on the 863 x 966 canvas, the
// wick and the flame. Run it after changing the drawing and commit what it writes:
//   node scripts/make-candle-art.mjs
// The stage rows repeat src/components/CandleArt/stages.ts; a test reads the written files
// against that table, so the two cannot drift apart unnoticed.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const CANVAS = { width: 863, height: 966 };
export const STICK_BOX = { width: 48.62, height: 248.32 };
export const FIRE_BOX = { width: 233.64, height: 354.64 };
export const WICK_FILL = '#6b2f18';
export const FLAME_CORE = '#f04d23';
export const FLAME_RIM = '#fcb23a';

// [stage, x, imageY, imageWidth, imageHeight]
export const STAGE_ROWS = [
  [1, 154, 0, 556, 966],
  [2, 134, 41, 596, 925],
  [3, 104, 148, 711, 818],
  [4, 71, 220, 778, 746],
  [5, 100, 277, 745, 689],
  [6, 56, 317, 789, 649],
  [7, 78, 383, 763, 583],
  [8, 52, 388, 793, 578],
  [9, 87, 543, 746, 423],
  [10, 33, 617, 830, 349],
  [11, 27, 647, 822, 319],
  [12, 21, 771, 835, 195],
];

// The wick is drawn centred on the canvas, so the pillar is centred there too; the melted pool at
// its foot spreads over the row's whole width, which is why the rows are not centred.
const CENTRE = CANVAS.width / 2;
const n = (v) => String(Math.round(v * 100) / 100);

/** The silhouette of one stage: every point, control points too, lies inside the row's box. */
export function waxBodyPath([stage, x, y, w, h]) {
  const bottom = CANVAS.height;
  const right = x + w;
  const hw = Math.min(250 - (stage - 1) * 4, CENTRE - x, right - CENTRE);
  const left = CENTRE - hw;
  const pillarRight = CENTRE + hw;
  const ry = Math.min(46, h * 0.16);
  const yc = y + ry;
  const foot = stage === 1 ? 16 : Math.min(h * 0.3, 18 + stage * 6);
  const k = 0.5523;
  return [
    `M${n(x)} ${n(bottom)}`,
    `L${n(x)} ${n(bottom - foot * 0.35)}`,
    `Q${n(x)} ${n(bottom - foot)} ${n(left)} ${n(bottom - foot)}`,
    `L${n(left)} ${n(yc)}`,
    `C${n(left)} ${n(yc - ry * k)} ${n(CENTRE - hw * k)} ${n(y)} ${n(CENTRE)} ${n(y)}`,
    `C${n(CENTRE + hw * k)} ${n(y)} ${n(pillarRight)} ${n(yc - ry * k)} ${n(pillarRight)} ${n(yc)}`,
    `L${n(pillarRight)} ${n(bottom - foot)}`,
    `Q${n(right)} ${n(bottom - foot)} ${n(right)} ${n(bottom - foot * 0.35)}`,
    `L${n(right)} ${n(bottom)}`,
    'Z',
  ].join(' ');
}

// Drips run down from the rim; more of them the further the candle has burnt.
function drips([stage, , y, , h], hw, ry) {
  const count = Math.min(4, Math.floor((stage + 1) / 3));
  const out = [];
  for (let i = 0; i < count; i += 1) {
    const side = i % 2 === 0 ? -1 : 1;
    const at = CENTRE + side * hw * (0.35 + 0.14 * i);
    const len = Math.min(h * 0.45, 70 + 38 * ((i * 7 + stage) % 4));
    const top = y + ry * 1.6;
    const half = 16 + (i % 3) * 5;
    out.push(
      `<path d="M${n(at - half)} ${n(top)} L${n(at - half * 0.7)} ${n(top + len - half)} Q${n(at)} ${n(top + len + half * 0.6)} ${n(at + half * 0.7)} ${n(top + len - half)} L${n(at + half)} ${n(top)} Z" fill="url(#drip)"/>`,
    );
  }
  return out.join('');
}

export function stageSvg(row) {
  const [stage, x, y, w, h] = row;
  const hw = Math.min(250 - (stage - 1) * 4, CENTRE - x, x + w - CENTRE);
  const ry = Math.min(46, h * 0.16);
  const yc = y + ry;
  const body = waxBodyPath(row);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${CANVAS.width} ${CANVAS.height}" width="${CANVAS.width}" height="${CANVAS.height}">
<defs>
<linearGradient id="wax" x1="${n(x)}" y1="0" x2="${n(x + w)}" y2="0" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#e7c79c"/><stop offset="0.32" stop-color="#fbeedb"/><stop offset="0.62" stop-color="#f4dfc2"/><stop offset="1" stop-color="#d9b184"/>
</linearGradient>
<radialGradient id="pool" cx="0.5" cy="0.45" r="0.6">
<stop offset="0" stop-color="#fff6e6"/><stop offset="0.7" stop-color="#f6dfbd"/><stop offset="1" stop-color="#e2bf92"/>
</radialGradient>
<linearGradient id="drip" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#fbeedb"/><stop offset="1" stop-color="#f1d7b3"/>
</linearGradient>
<clipPath id="body"><path d="${body}"/></clipPath>
</defs>
<g id="wax-stage-${stage}">
<path id="wax-body" d="${body}" fill="url(#wax)"/>
<g clip-path="url(#body)">
${drips(row, hw, ry)}
<rect x="${n(x)}" y="${n(CANVAS.height - 14)}" width="${n(w)}" height="14" fill="#c99a6a" opacity="0.45"/>
</g>
<ellipse cx="${n(CENTRE)}" cy="${n(yc)}" rx="${n(hw * 0.94)}" ry="${n(ry * 0.78)}" fill="url(#pool)"/>
<ellipse cx="${n(CENTRE - hw * 0.35)}" cy="${n(yc + ry * 2.2)}" rx="${n(hw * 0.07)}" ry="${n(Math.min(h * 0.22, 160))}" fill="#ffffff" opacity="0.28"/>
</g>
</svg>
`;
}

export function stickSvg() {
  const { width: w, height: h } = STICK_BOX;
  // Thin and curled at the top, where the flame burns; thick where it stands in the wax.
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">
<path d="M${n(w * 0.5)} 0 Q${n(w * 0.66)} ${n(h * 0.08)} ${n(w * 0.6)} ${n(h * 0.3)} L${n(w * 0.84)} ${n(h * 0.86)} Q${n(w)} ${n(h)} ${n(w * 0.5)} ${n(h)} Q0 ${n(h)} ${n(w * 0.16)} ${n(h * 0.86)} L${n(w * 0.42)} ${n(h * 0.3)} Q${n(w * 0.36)} ${n(h * 0.1)} ${n(w * 0.5)} 0 Z" fill="${WICK_FILL}"/>
</svg>
`;
}

export function fireSvg() {
  const { width: w, height: h } = FIRE_BOX;
  const c = w / 2;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">
<defs>
<radialGradient id="flame" cx="${n(c)}" cy="${n(h * 0.7)}" r="${n(h * 0.62)}" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="${FLAME_CORE}"/><stop offset="0.45" stop-color="#f7772c"/><stop offset="1" stop-color="${FLAME_RIM}"/>
</radialGradient>
</defs>
<path d="M${n(c)} 0 C${n(w * 0.62)} ${n(h * 0.2)} ${n(w)} ${n(h * 0.42)} ${n(w)} ${n(h * 0.66)} C${n(w)} ${n(h * 0.86)} ${n(w * 0.78)} ${n(h)} ${n(c)} ${n(h)} C${n(w * 0.22)} ${n(h)} 0 ${n(h * 0.86)} 0 ${n(h * 0.66)} C0 ${n(h * 0.42)} ${n(w * 0.38)} ${n(h * 0.2)} ${n(c)} 0 Z" fill="url(#flame)"/>
</svg>
`;
}

export function candleArtFiles() {
  const files = STAGE_ROWS.map((row) => [`${row[0]}.svg`, stageSvg(row)]);
  files.push(['stick.svg', stickSvg()], ['fire.svg', fireSvg()]);
  return files;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const out = new URL('../public/Candles/', import.meta.url);
  mkdirSync(out, { recursive: true });
  for (const [name, text] of candleArtFiles()) writeFileSync(new URL(name, out), text);
  console.log(`wrote ${candleArtFiles().length} files to ${fileURLToPath(out)}`);
}
