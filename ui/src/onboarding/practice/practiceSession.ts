// The lessons' practice: a real time entry started and stopped through the tracking context and
// owned by the journey, so its seconds land in the person's day. It keeps the entry it owns and the
// seconds of finished runs; everything else is read from the tracking context each time it is asked.
import { isJourneyUserError } from '../journey/errors';
import { boundedPracticeSeconds } from '../journey/practiceRecord';
import type { PracticeState } from '../journey/adapter';

export const PRACTICE_TEXTS = {
  busy: 'Tracking is updating. Try again in a moment.',
  consent: 'Accept the current data collection notice before starting.',
  alreadyRunning: 'A session is already running. Finish it from the tray or tracking panel first.',
  differentRunning: 'A different session is running. Finish it from the tray or tracking panel first.',
  didNotStart: 'The session did not start. Please try again.',
  stillRunning: 'The session is still running. Please try Stop again.',
  otherStillRunning: 'That session is still running. Please try again.',
} as const;

const SHOWN_AS_IS = new Set<string>(Object.values(PRACTICE_TEXTS));

export class PracticeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PracticeError';
  }
}

/** The practice's own texts and the journey's messages as they are; anything else the lesson's fallback. */
export function practiceErrorText(error: unknown, fallback: string): string {
  if (isJourneyUserError(error) && error.message.trim() !== '') return error.message;
  if (error instanceof Error && SHOWN_AS_IS.has(error.message)) return error.message;
  return fallback;
}

export interface PracticeEntry {
  id: string;
  entry_type?: string | null;
  project_id?: string | null;
}

/** What the practice reads and does through the tracking context. */
export interface PracticeTracking {
  isTracking: boolean;
  currentEntry: PracticeEntry | null;
  liveSessionSeconds: number;
  activeProject: { id: string } | null;
  activeTemplateId: string | null;
  isTrackingMutationInFlight(): boolean;
  startTracking(projectId?: string | null, templateId?: string | null): Promise<unknown>;
  stopTracking(): Promise<unknown>;
}

export interface PracticeDeps {
  /** The tracking context as it is now; null where the screen has none. */
  tracking: () => PracticeTracking | null;
  /** The store's running entry, read fresh. */
  activeEntry: () => Promise<PracticeEntry | null>;
  /** The journey's owner check: throws when the account or profile changed. */
  assertOwner: () => void;
  savePractice: (entryId: string | null, seconds: number) => Promise<void>;
  /** The current answers hold the current notice's consent. */
  hasConsent: () => boolean;
  /** The candle is lit: the journey takes the seconds and `lesson.lit`, then checkpoints. */
  onLit: (seconds: number) => void;
  /** The carried seconds after a stop: the journey takes them, then checkpoints. */
  onSeconds: (seconds: number) => void;
}

export interface StartIntent {
  projectId?: string | null;
  templateId?: string | null;
}

export class PracticeSession {
  private owned: string | null = null;
  private carried = 0;
  private inFlight = 0;
  private seeded = false;
  private listeners = new Set<() => void>();
  private version = 0;

  constructor(private readonly deps: PracticeDeps) {}

  /** Takes the loaded practice once, when the journey becomes ready (before any lesson listens). */
  seed(state: PracticeState): void {
    if (this.seeded) return;
    this.seeded = true;
    this.owned = state.ownedEntry;
    this.carried = boundedPracticeSeconds(state.seconds);
    this.version += 1;
  }

  get ownedEntry(): string | null {
    return this.owned;
  }

  get carriedSeconds(): number {
    return this.carried;
  }

  get running(): boolean {
    const t = this.deps.tracking();
    return this.owned !== null && t !== null && t.isTracking && t.currentEntry?.id === this.owned;
  }

  get onBreak(): boolean {
    return this.running && this.deps.tracking()?.currentEntry?.entry_type === 'break';
  }

  get external(): boolean {
    const t = this.deps.tracking();
    return t !== null && t.isTracking && !this.running && this.inFlight === 0 && !t.isTrackingMutationInFlight();
  }

  get busy(): boolean {
    return this.inFlight > 0;
  }

  get seconds(): number {
    const live = this.running ? Math.max(0, Math.round(this.deps.tracking()?.liveSessionSeconds ?? 0)) : 0;
    return boundedPracticeSeconds(this.carried + live);
  }

  /** For useSyncExternalStore: a number that changes with the practice's own state. */
  getVersion = (): number => this.version;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  async start(intent: StartIntent = {}): Promise<void> {
    await this.running_(async () => {
      this.check();
      if (!this.deps.hasConsent()) throw new PracticeError(PRACTICE_TEXTS.consent);
      await this.startRun(intent);
    });
    this.deps.onLit(this.carried);
  }

  async takeOver(intent: StartIntent = {}): Promise<void> {
    await this.running_(async () => {
      this.check();
      if (!this.deps.hasConsent()) throw new PracticeError(PRACTICE_TEXTS.consent);
      const active = await this.deps.activeEntry();
      this.check();
      if (active !== null && active.id === this.owned) return;
      if (active !== null) {
        await this.tracking().stopTracking();
        this.deps.assertOwner();
        const after = await this.deps.activeEntry();
        this.deps.assertOwner();
        if (after !== null && after.id === active.id) throw new PracticeError(PRACTICE_TEXTS.otherStillRunning);
      }
      await this.startRun(intent);
    });
    this.deps.onLit(this.carried);
  }

  async stop(): Promise<number> {
    await this.running_(async () => {
      this.check();
      const active = await this.deps.activeEntry();
      this.check();
      if (active !== null && active.id !== this.owned) throw new PracticeError(PRACTICE_TEXTS.differentRunning);
      if (active === null) {
        // Stopped elsewhere (the tray): its seconds count again only at the next load.
        await this.remember(null, this.carried);
        return;
      }
      const taken = this.tracking().liveSessionSeconds;
      await this.tracking().stopTracking();
      this.deps.assertOwner();
      const after = await this.deps.activeEntry();
      this.deps.assertOwner();
      if (after !== null && after.id === active.id) throw new PracticeError(PRACTICE_TEXTS.stillRunning);
      const add = Number.isFinite(taken) ? Math.max(0, Math.round(taken)) : 0;
      await this.remember(null, boundedPracticeSeconds(this.carried + add));
    });
    this.deps.onSeconds(this.carried);
    return this.carried;
  }

  private async startRun(intent: StartIntent): Promise<void> {
    const active = await this.deps.activeEntry();
    this.check();
    if (active !== null) throw new PracticeError(PRACTICE_TEXTS.alreadyRunning);
    const t = this.tracking();
    if (!this.deps.hasConsent()) throw new PracticeError(PRACTICE_TEXTS.consent);
    await t.startTracking(intent.projectId ?? t.activeProject?.id ?? null, intent.templateId ?? t.activeTemplateId ?? null);
    this.deps.assertOwner();
    const started = await this.deps.activeEntry();
    this.deps.assertOwner();
    if (started === null || started.entry_type === 'break') throw new PracticeError(PRACTICE_TEXTS.didNotStart);
    await this.remember(started.id, this.carried);
  }

  /** Saves the record first: only a stored change is taken as the practice's own. */
  private async remember(entryId: string | null, seconds: number): Promise<void> {
    this.deps.assertOwner();
    await this.deps.savePractice(entryId, seconds);
    this.deps.assertOwner();
    this.owned = entryId;
    this.carried = seconds;
    this.changed();
  }

  private check(): void {
    this.deps.assertOwner();
    if (this.deps.tracking()?.isTrackingMutationInFlight()) throw new PracticeError(PRACTICE_TEXTS.busy);
  }

  private tracking(): PracticeTracking {
    const t = this.deps.tracking();
    if (t === null) throw new Error('No tracking context on this screen');
    return t;
  }

  private async running_(work: () => Promise<void>): Promise<void> {
    this.inFlight += 1;
    this.changed();
    try {
      await work();
    } finally {
      this.inFlight -= 1;
      this.changed();
    }
  }

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}
