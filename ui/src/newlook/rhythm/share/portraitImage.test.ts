import { describe, expect, it, vi } from 'vitest';
import { choosePersona } from '../../../services/rhythm';
import { ago, days, factsOf } from '../../../services/rhythm/rhythmFixtures';
import { PORTRAIT_FONTS, portraitContent, portraitImage, type PortraitColors } from './portraitImage';

interface Drawn {
  text: string;
  x: number;
  y: number;
  font: string;
  color: string;
  spacing: string;
}

// A canvas whose 2D context records what is drawn, with the font and colour of the moment.
function recordingCanvas() {
  const drawn: Drawn[] = [];
  const fills: Array<{ color: string; w: number; h: number }> = [];
  const ctx = {
    font: '',
    fillStyle: '',
    letterSpacing: '0px',
    textAlign: 'start',
    textBaseline: 'alphabetic',
    fillRect(_x: number, _y: number, w: number, h: number) {
      fills.push({ color: this.fillStyle, w, h });
    },
    fillText(text: string, x: number, y: number) {
      drawn.push({ text, x, y, font: this.font, color: this.fillStyle, spacing: this.letterSpacing });
    },
    measureText: (text: string) => ({ width: text.length * 10 }),
  };
  const canvas = { width: 0, height: 0, getContext: () => ctx } as unknown as HTMLCanvasElement;
  return { canvas, drawn, fills };
}

const colors: PortraitColors = { panel: 'panel', accent: 'accent', strong: 'strong', text: 'text', muted: 'muted' };
// Eight early weekdays: the early riser with two more names beside it.
const early = factsOf(days([ago(11), ago(10), ago(9), ago(8), ago(7), ago(4), ago(3), ago(2)], '05:00', 60));

async function draw(withFacts = false, facts = early) {
  const { canvas, drawn, fills } = recordingCanvas();
  const loaded: string[] = [];
  const fonts = { load: vi.fn(async (font: string) => (loaded.push(font), [])) };
  const content = portraitContent(choosePersona(facts), facts, '12h');
  await portraitImage(content, { withFacts, colors, canvas, fonts });
  return { canvas, drawn, fills, loaded, at: (y: number) => drawn.find((item) => item.y === y) };
}

describe('portraitImage', () => {
  it('loads the four faces first, then fills 1200 × 630 with the panel colour', async () => {
    const { canvas, fills, loaded } = await draw();
    expect(loaded).toEqual(PORTRAIT_FONTS);
    expect(loaded).toEqual(["400 92px 'Instrument Serif'", "italic 400 42px 'Instrument Serif'", '500 20px Poppins', '400 20px Poppins']);
    expect([canvas.width, canvas.height]).toEqual([1200, 630]);
    expect(fills).toEqual([{ color: 'panel', w: 1200, h: 630 }]);
  });

  it('draws nothing before the fonts have loaded', async () => {
    const { canvas, drawn } = recordingCanvas();
    const waiting: Array<() => void> = [];
    const fonts = { load: () => new Promise<FontFace[]>((done) => waiting.push(() => done([]))) };
    const pending = portraitImage(portraitContent(choosePersona(early), early, '12h'), { withFacts: false, colors, canvas, fonts });
    await Promise.resolve();
    expect(drawn).toHaveLength(0);
    expect(waiting).toHaveLength(4);
    waiting.slice(0, 3).forEach((release) => release());
    await Promise.resolve();
    expect(drawn).toHaveLength(0);
    waiting[3]!();
    await pending;
    expect(drawn.length).toBeGreaterThan(0);
  });

  it('sets the eyebrow, the name and the signature in their places and faces', async () => {
    const { at } = await draw();
    expect(at(128)).toEqual({ text: 'YOUR RHYTHM', x: 84, y: 128, font: '500 19px Poppins', color: 'accent', spacing: '3px' });
    expect(at(222)).toEqual({ text: 'Early Riser', x: 80, y: 222, font: "400 92px 'Instrument Serif'", color: 'strong', spacing: '0px' });
    expect(at(272)).toEqual({ text: 'First light, first work.', x: 84, y: 272, font: '500 22px Poppins', color: 'accent', spacing: '1.2px' });
  });

  it('names the other personas only when there are some, and the facts only with the switch', async () => {
    const plain = await draw();
    expect(plain.at(364)).toMatchObject({ x: 84, font: "italic 400 42px 'Instrument Serif'", color: 'text' });
    expect(plain.at(364)!.text).toMatch(/^Also [A-Z][\w -]+( and [A-Z][\w -]+)?$/);
    expect(plain.at(500)).toBeUndefined();

    const facts = await draw(true);
    expect(facts.at(500)).toEqual({
      text: '8 of 12 days tracked  ·  Starts around 5:00 AM  ·  Longest stretch 1h',
      x: 84,
      y: 500,
      font: '400 19px Poppins',
      color: 'muted',
      spacing: '0px',
    });

    const { canvas, drawn } = recordingCanvas();
    const content = { ...portraitContent(choosePersona(early), early, '12h'), also: [] };
    await portraitImage(content, { withFacts: true, colors, canvas, fonts: { load: async () => [] } });
    expect(drawn.find((item) => item.y === 364)).toBeUndefined();
    expect(drawn.map((item) => item.y)).toEqual([128, 222, 272, 500, 566]);
  });

  it('signs off with the product, the window and its dates', async () => {
    const { at } = await draw();
    expect(at(566)).toEqual({ text: 'Zendaro  ·  Last 28 days  ·  19–30 Jan 2026', x: 84, y: 566, font: '400 18px Poppins', color: 'muted', spacing: '0px' });
  });

  it('draws the name as plain text, whatever it holds', async () => {
    const { canvas, drawn } = recordingCanvas();
    const content = { ...portraitContent(choosePersona(early), early, '24h'), name: '<img src=x onerror=alert(1)>' };
    await portraitImage(content, { withFacts: false, colors, canvas, fonts: { load: async () => [] } });
    expect(drawn.find((item) => item.y === 222)!.text).toBe('<img src=x onerror=alert(1)>');
  });
});
