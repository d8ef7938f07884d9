// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ManualClock, settle } from '../../test/manualClock';
import { chimeGatePasses, createChimePlayer, type ChimeContext, type ChimeTone } from './widgetChime';

describe('the chime gate', () => {
  const base = { chimeOn: true, playSounds: true, tone: 'soft' as ChimeTone | null, now: 10_000, lastChimeAt: null as number | null };
  it.each([
    ['all on', {}, true],
    ['sounds off', { playSounds: false }, false],
    ['Chime off', { chimeOn: false }, false],
    ['a kind without a tone', { tone: null }, false],
    ['1 s after the last chime', { lastChimeAt: 9000 }, false],
    ['1.5 s after the last chime', { lastChimeAt: 8500 }, true],
    ['"Try it" 1 s after', { lastChimeAt: 9000, ignoreSpacing: true }, true],
  ])('%s', (_name, change, passes) => {
    expect(chimeGatePasses({ ...base, ...change })).toBe(passes);
  });
});

/** Records the graph a chime builds. */
class FakeContext {
  state: AudioContextState = 'running';
  currentTime = 2;
  destination = { name: 'out' } as unknown as AudioDestinationNode;
  readonly calls: string[] = [];
  resumeWorks = true;
  filters: Array<{ type: string; frequency: { value: number }; Q: { value: number }; to: unknown }> = [];
  oscillators: Array<{ frequency: number; start: number; stop: number; gain: string[] }> = [];
  resume() {
    this.calls.push('resume');
    if (this.resumeWorks) this.state = 'running';
    return this.resumeWorks ? Promise.resolve() : new Promise<void>(() => undefined);
  }
  suspend() {
    this.calls.push('suspend');
    this.state = 'suspended';
    return Promise.resolve();
  }
  createBiquadFilter() {
    const filter = { type: '', frequency: { value: 0 }, Q: { value: 0 }, to: null as unknown, connect: (to: unknown) => (filter.to = to) };
    this.filters.push(filter);
    return filter as unknown as BiquadFilterNode;
  }
  createGain() {
    const steps: string[] = [];
    const node = {
      steps,
      gain: {
        setValueAtTime: (v: number, t: number) => steps.push(`set ${v} @${t.toFixed(2)}`),
        linearRampToValueAtTime: (v: number, t: number) => steps.push(`linear ${v} @${t.toFixed(2)}`),
        exponentialRampToValueAtTime: (v: number, t: number) => steps.push(`exp ${v} @${t.toFixed(2)}`),
      },
      connect: () => undefined,
    };
    return node as unknown as GainNode;
  }
  createOscillator() {
    const record = { frequency: 0, start: 0, stop: 0, gain: [] as string[], type: '' };
    const self = this;
    const osc = {
      set type(v: string) {
        record.type = v;
      },
      frequency: {
        set value(v: number) {
          record.frequency = v;
        },
      },
      connect: (gain: { steps: string[] }) => {
        record.gain = gain.steps;
        return gain;
      },
      start: (t: number) => (record.start = t),
      stop: (t: number) => (record.stop = t),
    };
    self.oscillators.push(record);
    return osc as unknown as OscillatorNode;
  }
}

function player(ctx: FakeContext | null) {
  const clock = new ManualClock(0);
  const logs: string[] = [];
  const play = createChimePlayer({
    createContext: () => ctx as unknown as ChimeContext | null,
    setTimeout: (run, ms) => clock.setTimeout(run, ms),
    clearTimeout: (h) => clock.clearTimeout(h as number),
    log: (line) => logs.push(line),
  });
  return { play, clock, logs };
}

describe('playChime', () => {
  it('builds the tone through the 2800 Hz low-pass and suspends 1500 ms after the last partial', async () => {
    const ctx = new FakeContext();
    const p = player(ctx);
    expect(await p.play('soft')).toBe(true);
    expect(ctx.filters).toEqual([expect.objectContaining({ type: 'lowpass', frequency: { value: 2800 }, Q: { value: 0.7 }, to: ctx.destination })]);
    expect(ctx.oscillators).toEqual([
      { frequency: 659.25, start: 2, stop: 2.9, type: 'sine', gain: ['set 0 @2.00', 'linear 0.07 @2.01', 'exp 0.0001 @2.90'] },
      { frequency: 987.77, start: 2.08, stop: 2.68, type: 'sine', gain: ['set 0 @2.08', 'linear 0.025 @2.09', 'exp 0.0001 @2.68'] },
    ]);
    await p.clock.advance(2399);
    expect(ctx.calls).toEqual([]);
    await p.clock.advance(1);
    expect(ctx.calls).toEqual(['suspend']);

    // The next chime wakes it, and one within the wait cancels the pending suspend.
    expect(await p.play('celebrate')).toBe(true);
    expect(ctx.calls).toEqual(['suspend', 'resume']);
    expect(ctx.oscillators.slice(2).map((o) => o.frequency)).toEqual([659.25, 830.61, 987.77]);
    expect(await p.play('bright')).toBe(true);
    await p.clock.advance(2500);
    expect(ctx.calls).toEqual(['suspend', 'resume']);
    expect(ctx.filters).toHaveLength(1);
  });

  it('drops the chime when the resume is not done within 500 ms, saying so once', async () => {
    const ctx = new FakeContext();
    ctx.state = 'suspended';
    ctx.resumeWorks = false;
    const p = player(ctx);
    for (let n = 0; n < 2; n++) {
      const played = p.play('bright');
      await settle();
      await p.clock.advance(500);
      expect(await played).toBe(false);
    }
    expect(p.logs).toEqual(['[WIDGET_CHIME] suspended']);
    expect(ctx.oscillators).toEqual([]);
  });

  it('without audio support plays nothing', async () => {
    expect(await player(null).play('soft')).toBe(false);
  });
});
