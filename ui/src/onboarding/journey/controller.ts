// The journey controller the screens drive: it loads with a time limit, answers every move from the
// model at once, and runs every save and the finish one at a time in a single queue.
import type { PlatformKind } from '../../platform/platformKind';
import type { JourneyAnswers } from '../model/answers';
import { backStep, continueStep, enterStep, jumpStep, leaveStep } from '../model/moves';
import type { JourneySnapshot } from '../model/snapshot';
import type { StepId } from '../model/steps';
import type { JourneyAdapter, SaveKind } from './adapter';
import { FINISH_FAILED_MESSAGE, LOAD_TIMED_OUT_MESSAGE, SAVE_FAILED_MESSAGE, shownError } from './errors';

export type JourneyPhase = 'loading' | 'ready' | 'failed' | 'finished';

export interface JourneyState {
  phase: JourneyPhase;
  snapshot: JourneySnapshot | null;
  error: string | null;
  errorFix: StepId | null;
  busy: boolean;
}

export interface OnboardingJourneyOptions {
  adapter: Pick<JourneyAdapter, 'load' | 'save' | 'finish'>;
  platform: PlatformKind;
  onState?: (state: JourneyState) => void;
  loadTimeoutMs?: number;
  onBackgroundError?: (error: unknown) => void;
}

export const JOURNEY_LOAD_TIMEOUT_MS = 15000;

const warnBackground = (error: unknown) => console.warn('[ONBOARDING] A background save failed:', error);

export class OnboardingJourney {
  private state: JourneyState = { phase: 'loading', snapshot: null, error: null, errorFix: null, busy: false };
  private queue: Promise<void> = Promise.resolve();
  private generation = 0;
  private disposed = false;
  private readonly adapter: OnboardingJourneyOptions['adapter'];
  private readonly platform: PlatformKind;
  private readonly onState: (state: JourneyState) => void;
  private readonly loadTimeoutMs: number;
  private readonly onBackgroundError: (error: unknown) => void;

  constructor(options: OnboardingJourneyOptions) {
    this.adapter = options.adapter;
    this.platform = options.platform;
    this.onState = options.onState ?? (() => undefined);
    this.loadTimeoutMs = options.loadTimeoutMs ?? JOURNEY_LOAD_TIMEOUT_MS;
    this.onBackgroundError = options.onBackgroundError ?? warnBackground;
  }

  getState(): JourneyState {
    return this.state;
  }

  private publish(patch: Partial<JourneyState>): void {
    if (this.disposed) return;
    this.state = { ...this.state, ...patch };
    this.onState(this.state);
  }

  private enqueue(task: () => Promise<void>): Promise<void> {
    const run = this.queue.then(task);
    // A failure belongs to its caller; the next task still runs.
    this.queue = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  }

  private ready(): JourneySnapshot | null {
    return this.state.phase === 'ready' && this.state.snapshot ? this.state.snapshot : null;
  }

  async load(): Promise<void> {
    const generation = ++this.generation;
    this.publish({ phase: 'loading', error: null, errorFix: null, busy: false });
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<never>((_, fail) => {
      timer = setTimeout(() => fail(new Error(LOAD_TIMED_OUT_MESSAGE)), this.loadTimeoutMs);
    });
    try {
      const snapshot = await Promise.race([this.adapter.load(), timeout]);
      if (generation !== this.generation) return;
      this.publish({ phase: 'ready', snapshot });
    } catch (error) {
      if (generation !== this.generation) return;
      this.onBackgroundError(error);
      this.publish({ phase: 'failed' });
    } finally {
      clearTimeout(timer);
    }
  }

  update(patch: Partial<JourneyAnswers> | ((answers: JourneyAnswers) => JourneyAnswers)): void {
    const snapshot = this.ready();
    if (!snapshot) return;
    const answers = typeof patch === 'function' ? patch(snapshot.answers) : { ...snapshot.answers, ...patch };
    this.publish({ snapshot: { ...snapshot, answers }, error: null, errorFix: null });
  }

  next(options: { skip?: boolean } = {}): Promise<void> {
    const snapshot = this.ready();
    if (!snapshot || this.state.busy) return Promise.resolve();
    const from = snapshot.step;
    const moved = continueStep(from, snapshot.answers, this.platform, options.skip === true);
    if (!moved.ok) {
      this.publish({ error: moved.error, errorFix: moved.fix });
      return Promise.resolve();
    }
    this.publish({ busy: true, error: null, errorFix: null });
    const before = snapshot.answers;

    if (moved.next === null) {
      return this.enqueue(() => this.adapter.finish(moved.answers, from)).then(
        () => {
          const current = this.state.snapshot ?? snapshot;
          this.publish({ busy: false, phase: 'finished', snapshot: { ...current, answers: moved.answers } });
        },
        (error: unknown) => {
          this.onBackgroundError(error);
          this.publish({ busy: false, error: shownError(error, FINISH_FAILED_MESSAGE) });
        },
      );
    }

    const target: JourneySnapshot = { version: 4, step: moved.next, answers: moved.answers };
    const kind: SaveKind = options.skip ? 'skip' : 'continue';
    return this.enqueue(() => this.adapter.save(target, { kind, from })).then(
      () => {
        const current = this.state.snapshot;
        // Answers changed while the save ran get the same fill-ins the move gave the saved ones.
        const changed = current !== null && current.answers !== before;
        const answers = changed ? enterStep(target.step, leaveStep(from, current.answers)) : target.answers;
        this.publish({ busy: false, snapshot: { ...target, answers } });
      },
      (error: unknown) => {
        this.onBackgroundError(error);
        this.publish({ busy: false, error: shownError(error, SAVE_FAILED_MESSAGE) });
      },
    );
  }

  skip(): Promise<void> {
    return this.next({ skip: true });
  }

  back(): Promise<void> {
    const snapshot = this.ready();
    if (!snapshot || this.state.busy) return Promise.resolve();
    const moved = backStep(snapshot.step, snapshot.answers, this.platform);
    if (moved.back === null) return Promise.resolve();
    return this.showAndSave({ version: 4, step: moved.back, answers: moved.answers }, 'back', snapshot.step);
  }

  jump(step: StepId): Promise<void> {
    const snapshot = this.ready();
    if (!snapshot || this.state.busy) return Promise.resolve();
    const moved = jumpStep(snapshot.step, step, snapshot.answers, this.platform);
    if (moved.step === snapshot.step) return Promise.resolve();
    return this.showAndSave({ version: 4, step: moved.step, answers: moved.answers }, 'jump', snapshot.step);
  }

  private showAndSave(target: JourneySnapshot, kind: SaveKind, from: StepId): Promise<void> {
    this.publish({ snapshot: target, error: null, errorFix: null });
    return this.enqueue(() => this.adapter.save(target, { kind, from })).catch(this.onBackgroundError);
  }

  checkpoint(): Promise<void> {
    if (!this.ready()) return Promise.resolve();
    return this.enqueue(async () => {
      const current = this.ready();
      if (current) await this.adapter.save(current, { kind: 'stay', from: current.step });
    }).catch(this.onBackgroundError);
  }

  /** Resolves once the save queue is empty. */
  async settled(): Promise<void> {
    for (;;) {
      const queued = this.queue;
      await queued;
      if (queued === this.queue) return;
    }
  }

  dispose(): void {
    this.disposed = true;
  }
}
