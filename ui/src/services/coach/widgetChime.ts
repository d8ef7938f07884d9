// The chime that may go with a card on the widget. It sounds from the main window, whose page is
// hidden most of the day: a context the web view keeps suspended drops the chime.

import type { MomentCopyKind } from './coachCopy';
import { coachPacing } from './coachPacing';

export type ChimeTone = 'soft' | 'bright' | 'celebrate';

export interface ChimePartial {
  frequencyHz: number;
  startAt: number;
  duration: number;
  peakGain: number;
}

export const chimeTones: Readonly<Record<ChimeTone, readonly ChimePartial[]>> = {
  soft: [
    { frequencyHz: 659.25, startAt: 0, duration: 0.9, peakGain: 0.07 },
    { frequencyHz: 987.77, startAt: 0.08, duration: 0.6, peakGain: 0.025 },
  ],
  bright: [
    { frequencyHz: 783.99, startAt: 0, duration: 0.7, peakGain: 0.06 },
    { frequencyHz: 1046.5, startAt: 0.12, duration: 0.9, peakGain: 0.06 },
  ],
  celebrate: [
    { frequencyHz: 659.25, startAt: 0, duration: 0.6, peakGain: 0.055 },
    { frequencyHz: 830.61, startAt: 0.1, duration: 0.6, peakGain: 0.055 },
    { frequencyHz: 987.77, startAt: 0.2, duration: 1, peakGain: 0.06 },
  ],
};

const KIND_TONES: Partial<Record<MomentCopyKind, ChimeTone>> = { idle: 'soft', 'check-in': 'soft', 'break-over': 'bright', 'goal-reached': 'celebrate' };

/** The copy kind each chiming rule's widget line is worded with. */
const RULE_KINDS: Readonly<Record<string, MomentCopyKind>> = {
  'idle-threshold': 'idle',
  'idle-extended-15': 'idle',
  'idle-extended-30': 'idle',
  'project-checkin': 'check-in',
  'break-ending': 'break-over',
  'goal-achieved': 'goal-reached',
};

export function toneForKind(kind: MomentCopyKind | null | undefined): ChimeTone | null {
  return kind ? (KIND_TONES[kind] ?? null) : null;
}

export function toneForRule(ruleId: string): ChimeTone | null {
  return toneForKind(RULE_KINDS[ruleId]);
}

export interface ChimeGateInput {
  chimeOn: boolean;
  playSounds: boolean;
  tone: ChimeTone | null;
  now: number;
  lastChimeAt: number | null;
  /** "Try it" plays whatever the spacing. */
  ignoreSpacing?: boolean;
}

/** When this window last chimed: the rules and "Try it" space their chimes from one stamp. */
export interface ChimeStamp {
  last: number | null;
}

export const windowChimeStamp: ChimeStamp = { last: null };

export function chimeGatePasses(g: ChimeGateInput): boolean {
  if (!g.chimeOn || !g.playSounds || !g.tone) return false;
  return g.ignoreSpacing === true || g.lastChimeAt === null || g.now - g.lastChimeAt >= coachPacing.chimeMinGapMs;
}

export const RESUME_WAIT_MS = 500;
export const SUSPEND_AFTER_MS = 1500;
export const FILTER_HZ = 2800;
export const FILTER_Q = 0.7;
const RISE_S = 0.01;
const FLOOR_GAIN = 0.0001;

/** The part of a Web Audio context the chime uses (a fake one in tests). */
export type ChimeContext = Pick<AudioContext, 'state' | 'currentTime' | 'destination' | 'resume' | 'suspend' | 'createOscillator' | 'createGain' | 'createBiquadFilter'>;

export interface ChimePlayerDeps {
  createContext(): ChimeContext | null;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  log(line: string): void;
}

export function createChimePlayer(deps: ChimePlayerDeps): (tone: ChimeTone) => Promise<boolean> {
  let context: ChimeContext | null = null;
  let filter: BiquadFilterNode | null = null;
  let unsupported = false;
  let suspendTimer: unknown = null;
  let toldSuspended = false;

  const setUp = (): boolean => {
    if (context) return true;
    if (unsupported) return false;
    const made = deps.createContext();
    if (!made) {
      unsupported = true;
      return false;
    }
    const f = made.createBiquadFilter();
    f.type = 'lowpass';
    f.frequency.value = FILTER_HZ;
    f.Q.value = FILTER_Q;
    f.connect(made.destination);
    context = made;
    filter = f;
    return true;
  };

  const awake = async (ctx: ChimeContext): Promise<boolean> => {
    if (ctx.state !== 'suspended') return true;
    let timer: unknown = null;
    const waited = new Promise<void>((resolve) => (timer = deps.setTimeout(resolve, RESUME_WAIT_MS)));
    await Promise.race([ctx.resume().catch(() => undefined), waited]);
    deps.clearTimeout(timer);
    // The state is read again: the resume may have run its course or not.
    return (ctx.state as AudioContextState) !== 'suspended';
  };

  return async (tone) => {
    try {
      if (!setUp() || !context || !filter) return false;
      const ctx = context;
      if (suspendTimer !== null) {
        deps.clearTimeout(suspendTimer);
        suspendTimer = null;
      }
      if (!(await awake(ctx))) {
        if (!toldSuspended) deps.log('[WIDGET_CHIME] suspended');
        toldSuspended = true;
        return false;
      }
      const base = ctx.currentTime;
      let end = 0;
      for (const p of chimeTones[tone]) {
        const at = base + p.startAt;
        const stop = at + p.duration;
        const osc = ctx.createOscillator();
        const gain = ctx.createGain();
        osc.type = 'sine';
        osc.frequency.value = p.frequencyHz;
        gain.gain.setValueAtTime(0, at);
        gain.gain.linearRampToValueAtTime(p.peakGain, at + RISE_S);
        gain.gain.exponentialRampToValueAtTime(FLOOR_GAIN, stop);
        osc.connect(gain);
        gain.connect(filter);
        osc.start(at);
        osc.stop(stop);
        end = Math.max(end, p.startAt + p.duration);
      }
      suspendTimer = deps.setTimeout(() => {
        suspendTimer = null;
        ctx.suspend().catch(() => undefined);
      }, end * 1000 + SUSPEND_AFTER_MS);
      return true;
    } catch {
      return false;
    }
  };
}

let windowPlayer: ((tone: ChimeTone) => Promise<boolean>) | null = null;

/** Plays a tone from this window's one audio context. */
export function playChime(tone: ChimeTone): Promise<boolean> {
  windowPlayer ??= createChimePlayer({
    createContext: () => {
      const Ctor = typeof window === 'undefined' ? undefined : (window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext);
      return Ctor ? new Ctor() : null;
    },
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
    log: (line) => console.log(line),
  });
  return windowPlayer(tone);
}
