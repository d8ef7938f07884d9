// The shareable portrait: the name of the pattern, its signature, the other names and, when asked,
// three measured facts, drawn on a 1200 × 630 canvas in the current theme's colours.
import { WINDOW_DAYS, type PersonaChoice, type RhythmFacts } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { clockFigure } from '../cards/cardKit';

export const PORTRAIT_WIDTH = 1200;
export const PORTRAIT_HEIGHT = 630;
/** Every face the drawing uses, loaded before it starts so the canvas never falls back to another. */
export const PORTRAIT_FONTS = ["400 92px 'Instrument Serif'", "italic 400 42px 'Instrument Serif'", '500 20px Poppins', '400 20px Poppins'];
const JOIN = '  \u00b7  ';

export interface PortraitColors {
  panel: string;
  accent: string;
  strong: string;
  text: string;
  muted: string;
}

export interface PortraitContent {
  name: string;
  signature: string;
  also: string[];
  /** Shown only with the switch on. */
  facts: string[];
  footer: string;
}

/** What the image says; a figure that is not known is left out of the facts. */
export function portraitContent(persona: PersonaChoice, facts: RhythmFacts, format: string): PortraitContent {
  const measured = [`${facts.days.length} of ${facts.window.days} days tracked`];
  if (facts.medianStart !== null) measured.push(`Starts around ${clockFigure(facts.medianStart, format)}`);
  if (facts.longest) measured.push(`Longest stretch ${formatMinutesShort(facts.longest.active)}`);
  return {
    name: persona.main.name,
    signature: persona.main.signature,
    also: persona.also.map((also) => also.name),
    facts: measured,
    footer: ['Zendaro', `Last ${WINDOW_DAYS} days`, facts.window.text].join(JOIN),
  };
}

const FALLBACK_COLORS: PortraitColors = { panel: '#fffaf4', accent: '#c77d4c', strong: '#2a211b', text: '#2a211b', muted: '#8a7b6f' };

/** The theme's colours as the element under them sees them. */
export function themeColors(element: Element = document.documentElement): PortraitColors {
  const style = getComputedStyle(element);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    panel: read('--nl-card', read('--zd-surface', FALLBACK_COLORS.panel)),
    accent: read('--zd-accent', FALLBACK_COLORS.accent),
    strong: read('--zd-text', FALLBACK_COLORS.strong),
    text: read('--zd-text', FALLBACK_COLORS.text),
    muted: read('--zd-muted', FALLBACK_COLORS.muted),
  };
}

type Context = Omit<CanvasRenderingContext2D, 'letterSpacing'> & { letterSpacing?: string };

// Letter spacing where the canvas has it, else one glyph at a time.
function spaced(ctx: Context, text: string, x: number, y: number, spacing: number) {
  if (spacing === 0) {
    ctx.fillText(text, x, y);
    return;
  }
  if (ctx.letterSpacing !== undefined) {
    ctx.letterSpacing = `${spacing}px`;
    ctx.fillText(text, x, y);
    ctx.letterSpacing = '0px';
    return;
  }
  let at = x;
  for (const glyph of text) {
    ctx.fillText(glyph, at, y);
    at += ctx.measureText(glyph).width + spacing;
  }
}

export interface PortraitOptions {
  withFacts: boolean;
  colors: PortraitColors;
  canvas?: HTMLCanvasElement;
  fonts?: Pick<FontFaceSet, 'load'>;
}

/** Draws the portrait once its fonts have loaded; the canvas comes back drawn. */
export async function portraitImage(content: PortraitContent, { withFacts, colors, canvas, fonts = document.fonts }: PortraitOptions): Promise<HTMLCanvasElement> {
  performance.mark('rhythm:portrait-start');
  await Promise.all(PORTRAIT_FONTS.map((font) => fonts.load(font)));
  const target = canvas ?? document.createElement('canvas');
  target.width = PORTRAIT_WIDTH;
  target.height = PORTRAIT_HEIGHT;
  const ctx = target.getContext('2d') as unknown as Context | null;
  if (!ctx) throw new Error('The canvas has no 2D context');
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  ctx.fillStyle = colors.panel;
  ctx.fillRect(0, 0, PORTRAIT_WIDTH, PORTRAIT_HEIGHT);

  const draw = (text: string, x: number, y: number, font: string, color: string, spacing = 0) => {
    ctx.font = font;
    ctx.fillStyle = color;
    spaced(ctx, text, x, y, spacing);
  };
  draw('YOUR RHYTHM', 84, 128, '500 19px Poppins', colors.accent, 3);
  draw(content.name, 80, 222, "400 92px 'Instrument Serif'", colors.strong);
  draw(content.signature, 84, 272, '500 22px Poppins', colors.accent, 1.2);
  if (content.also.length) draw(`Also ${content.also.join(' and ')}`, 84, 364, "italic 400 42px 'Instrument Serif'", colors.text);
  if (withFacts && content.facts.length) draw(content.facts.join(JOIN), 84, 500, '400 19px Poppins', colors.muted);
  draw(content.footer, 84, 566, '400 18px Poppins', colors.muted);
  performance.mark('rhythm:portrait-end');
  performance.measure('rhythm:portrait', 'rhythm:portrait-start', 'rhythm:portrait-end');
  return target;
}

/** The canvas as PNG bytes. */
export function portraitPng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The portrait could not be encoded'))), 'image/png');
  });
}
