// The account screens' flow: which step shows, what a submit checks and sends, what an answer
// leads to, the resend cooldown. The screen only draws this state and forwards what the person
// does; the auth operations come in as `actions`, so the flow runs without a backend in tests.
import {
  MIN_PASSWORD_LENGTH,
  friendlyAuthError,
  isEmailNotConfirmed,
  isUserAlreadyExists,
  isValidEmail,
  normalizeEmail,
} from '../../services/authMessages';

export type AccountStep = 'door' | 'signin' | 'signup' | 'verify' | 'forgot' | 'reset-sent';
export type AccountField = 'email' | 'password' | 'confirmation' | 'code';
export type AccountMethod = 'signin' | 'signup' | 'google' | 'session';
export type AccountErrors = Partial<Record<AccountField | 'form', string>>;

/** An auth error as the operations answer it: an error object, a text, or nothing. */
export type AuthFailure = { message?: string; code?: string; name?: string } | string | null | undefined;

export interface AccountActions {
  google: () => Promise<unknown>;
  cancelGoogle: () => void | Promise<void>;
  signIn: (email: string, password: string) => Promise<{ error: AuthFailure; needsVerification?: boolean }>;
  signUp: (email: string, password: string) => Promise<{ error: AuthFailure; alreadyRegistered?: boolean }>;
  verifySignup: (email: string, code: string) => Promise<{ error: AuthFailure }>;
  resendSignup: (email: string) => Promise<{ error: AuthFailure }>;
  resetPassword: (email: string) => Promise<{ error: AuthFailure }>;
}

export const ACCOUNT_MESSAGES = {
  email: 'Enter a valid email address.',
  password: 'Enter your password.',
  passwordLength: `Use at least ${MIN_PASSWORD_LENGTH} characters.`,
  confirmationMissing: 'Confirm your password.',
  confirmationMismatch: 'Your passwords don’t match.',
  code: 'That code isn’t right. Try again.',
  alreadyRegistered: 'You already have an account with this email. Sign in instead.',
  verifyResent: 'Your email isn’t verified yet. We sent you a new code.',
  verifyNotResent: 'Your email isn’t verified yet. Enter the code from our email, or send a new one.',
  codeResent: 'We sent you a new code.',
  unknown: 'Something went wrong. Please try again.',
} as const;

export const RESEND_COOLDOWN_MS = 60_000;
const CODE_LENGTH = 6;
const FIELD_ORDER: AccountField[] = ['email', 'password', 'confirmation', 'code'];

/** Link and flow texts that are already written for a person; every other raw text is hidden. */
const SHOWN_PREFIXES = [
  'Stop the current tracking session before switching accounts',
  'Could not activate local data for this account',
  'Verification did not return a session',
  'Google sign-in timed out',
  'Google sign-in is already in progress',
];

function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return '';
}

export function accountErrorText(error: unknown): string {
  if (!error) return ACCOUNT_MESSAGES.unknown;
  const asError = typeof error === 'string' ? { message: error } : error;
  const friendly = friendlyAuthError(asError);
  if (friendly) return friendly;
  const message = messageOf(error).trim();
  if (SHOWN_PREFIXES.some((prefix) => message.startsWith(prefix))) return message;
  return ACCOUNT_MESSAGES.unknown;
}

export interface AccountFields {
  email: string;
  password: string;
  confirmation: string;
  code: string;
}

export const STEP_FIELDS: Record<AccountStep, AccountField[]> = {
  door: [],
  signin: ['email', 'password'],
  signup: ['email', 'password', 'confirmation'],
  verify: ['code'],
  forgot: ['email'],
  'reset-sent': [],
};

/** The errors of a submit on this step; empty when it may be sent. */
export function validateStep(step: AccountStep, fields: AccountFields): AccountErrors {
  const errors: AccountErrors = {};
  const wanted = STEP_FIELDS[step];
  if (wanted.includes('email') && !isValidEmail(fields.email)) errors.email = ACCOUNT_MESSAGES.email;
  if (wanted.includes('password')) {
    if (fields.password === '') errors.password = ACCOUNT_MESSAGES.password;
    else if (step === 'signup' && Array.from(fields.password).length < MIN_PASSWORD_LENGTH) errors.password = ACCOUNT_MESSAGES.passwordLength;
  }
  if (wanted.includes('confirmation')) {
    if (fields.confirmation === '') errors.confirmation = ACCOUNT_MESSAGES.confirmationMissing;
    else if (fields.confirmation !== fields.password) errors.confirmation = ACCOUNT_MESSAGES.confirmationMismatch;
  }
  if (wanted.includes('code') && !/^\d{6}$/.test(fields.code)) errors.code = ACCOUNT_MESSAGES.code;
  return errors;
}

export function firstFailingField(errors: AccountErrors): AccountField | null {
  return FIELD_ORDER.find((field) => errors[field]) ?? null;
}

/** What the code field keeps of what was typed: the digits, at most six. */
export function codeInput(text: string): string {
  return text.replace(/\D+/g, '').slice(0, CODE_LENGTH);
}

export type AccountOutcome =
  | { kind: 'authenticated'; method: AccountMethod }
  | { kind: 'errors'; errors: AccountErrors }
  | { kind: 'step'; step: AccountStep; email: string; notice?: string; startCooldown?: boolean; resend?: boolean };

export type SubmitAnswer = { error: AuthFailure; needsVerification?: boolean; alreadyRegistered?: boolean };

/** What the answer to a submit on this step leads to. */
export function submitOutcome(step: AccountStep, email: string, answer: SubmitAnswer): AccountOutcome {
  const { error } = answer;
  switch (step) {
    case 'signin':
      if (error && (answer.needsVerification || isEmailNotConfirmed(error))) return { kind: 'step', step: 'verify', email, resend: true };
      if (error) return { kind: 'errors', errors: { form: accountErrorText(error) } };
      return { kind: 'authenticated', method: 'signin' };
    case 'signup':
      if (answer.alreadyRegistered || (error && isUserAlreadyExists(error))) {
        return { kind: 'step', step: 'signin', email, notice: ACCOUNT_MESSAGES.alreadyRegistered };
      }
      if (error) return { kind: 'errors', errors: { form: accountErrorText(error) } };
      return { kind: 'step', step: 'verify', email, startCooldown: true };
    case 'verify':
      if (error) return { kind: 'errors', errors: { code: accountErrorText(error) } };
      return { kind: 'authenticated', method: 'signup' };
    case 'forgot':
      if (error) return { kind: 'errors', errors: { form: accountErrorText(error) } };
      return { kind: 'step', step: 'reset-sent', email };
    default:
      return { kind: 'errors', errors: {} };
  }
}

export interface AccountState extends AccountFields {
  step: AccountStep;
  errors: AccountErrors;
  notice: string;
  busy: boolean;
  googleOpening: boolean;
  cooldownEndsAt: number | null;
  cooldownSeconds: number;
}

export interface AccountFlowOptions {
  actions: AccountActions;
  onAuthenticated: (method: AccountMethod) => void;
  /** Moves the focus to a field; called on the tick after the errors show. */
  focusField: (field: AccountField) => void;
  initialEmail?: string;
  initialStep?: AccountStep;
  now?: () => number;
}

export function initialAccountState(initialEmail = '', initialStep?: AccountStep): AccountState {
  return {
    step: initialStep ?? (initialEmail ? 'verify' : 'door'),
    email: initialEmail,
    password: '',
    confirmation: '',
    code: '',
    errors: {},
    notice: '',
    busy: false,
    googleOpening: false,
    cooldownEndsAt: null,
    cooldownSeconds: 0,
  };
}

const NO_SECRETS = { password: '', confirmation: '', code: '' } as const;

export class AccountFlow {
  private state: AccountState;
  private readonly listeners = new Set<() => void>();
  private attached = 0;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly now: () => number;

  constructor(private readonly options: AccountFlowOptions) {
    this.state = initialAccountState(options.initialEmail, options.initialStep);
    this.now = options.now ?? Date.now;
  }

  getState = (): AccountState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** While no screen is attached, answers that arrive late change nothing. */
  attach(): () => void {
    this.attached += 1;
    if (this.state.cooldownEndsAt !== null) this.startTicking();
    return () => {
      this.attached -= 1;
      if (this.attached === 0) this.stopTicking();
    };
  }

  private get mounted(): boolean {
    return this.attached > 0;
  }

  private set(patch: Partial<AccountState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  private focusSoon(field: AccountField | null): void {
    if (!field) return;
    setTimeout(() => {
      if (this.mounted) this.options.focusField(field);
    }, 0);
  }

  // Field edits

  setEmail(email: string): void {
    this.set({ email, errors: { ...this.state.errors, email: undefined, form: undefined } });
  }

  setPassword(password: string): void {
    this.set({ password, errors: { ...this.state.errors, password: undefined, form: undefined } });
  }

  setConfirmation(confirmation: string): void {
    this.set({ confirmation, errors: { ...this.state.errors, confirmation: undefined, form: undefined } });
  }

  setCode(text: string): void {
    this.set({ code: codeInput(text), errors: {} });
  }

  // Steps

  goTo(step: AccountStep): void {
    if (this.state.busy) return;
    this.set({ step, ...NO_SECRETS, errors: {}, notice: '' });
  }

  continueAsSession(): void {
    if (this.state.busy) return;
    this.options.onAuthenticated('session');
  }

  // Requests

  /** Runs one request; while one runs, another is ignored. */
  private async run(work: () => Promise<void>): Promise<void> {
    if (this.state.busy) return;
    this.set({ busy: true, errors: {} });
    try {
      await work();
    } catch (error) {
      if (this.mounted) this.set({ errors: { form: accountErrorText(error) } });
    } finally {
      if (this.mounted) this.set({ busy: false, googleOpening: false });
    }
  }

  submit(): Promise<void> {
    if (this.state.busy) return Promise.resolve();
    const { step } = this.state;
    if (STEP_FIELDS[step].length === 0) return Promise.resolve();
    const errors = validateStep(step, this.state);
    if (firstFailingField(errors)) {
      this.set({ errors });
      this.focusSoon(firstFailingField(errors));
      return Promise.resolve();
    }
    const email = normalizeEmail(this.state.email);
    const { password, code } = this.state;
    this.set({ notice: '' });
    const { actions } = this.options;
    return this.run(async () => {
      let answer: SubmitAnswer;
      if (step === 'signin') answer = await actions.signIn(email, password);
      else if (step === 'signup') answer = await actions.signUp(email, password);
      else if (step === 'verify') answer = await actions.verifySignup(email, code);
      else answer = await actions.resetPassword(email);
      await this.apply(submitOutcome(step, email, answer));
    });
  }

  google(): Promise<void> {
    if (this.state.busy) return Promise.resolve();
    return this.run(async () => {
      this.set({ googleOpening: true });
      try {
        await this.options.actions.google();
      } catch (error) {
        if (messageOf(error).toLowerCase().includes('cancelled')) return;
        throw error;
      }
      await this.apply({ kind: 'authenticated', method: 'google' });
    });
  }

  /** Always allowed: it is how a person gets out of a browser flow they left. */
  cancelGoogle(): void {
    void Promise.resolve()
      .then(() => this.options.actions.cancelGoogle())
      .catch(() => undefined);
  }

  /** The "Resend code" button. */
  resend(): Promise<void> {
    if (this.state.busy || this.state.cooldownSeconds > 0) return Promise.resolve();
    return this.run(async () => {
      if (await this.resendCode(normalizeEmail(this.state.email))) {
        this.set({ ...NO_SECRETS, notice: ACCOUNT_MESSAGES.codeResent });
      }
    });
  }

  private async resendCode(email: string): Promise<boolean> {
    const { error } = await this.options.actions.resendSignup(email);
    if (!this.mounted) return false;
    if (error) {
      this.set({ errors: { ...this.state.errors, form: accountErrorText(error) } });
      return false;
    }
    this.startCooldown();
    return true;
  }

  private async apply(outcome: AccountOutcome): Promise<void> {
    if (!this.mounted) return;
    if (outcome.kind === 'authenticated') {
      this.set({ ...NO_SECRETS });
      this.options.onAuthenticated(outcome.method);
      return;
    }
    if (outcome.kind === 'errors') {
      this.set({ errors: outcome.errors });
      this.focusSoon(firstFailingField(outcome.errors));
      return;
    }
    this.set({ ...NO_SECRETS, step: outcome.step, email: outcome.email, notice: outcome.notice ?? '' });
    if (outcome.startCooldown) this.startCooldown();
    if (outcome.resend) {
      const sent = await this.resendCode(outcome.email);
      if (this.mounted) this.set({ notice: sent ? ACCOUNT_MESSAGES.verifyResent : ACCOUNT_MESSAGES.verifyNotResent });
    }
  }

  // Cooldown

  private startCooldown(): void {
    const endsAt = this.now() + RESEND_COOLDOWN_MS;
    this.set({ cooldownEndsAt: endsAt, cooldownSeconds: this.secondsLeft(endsAt) });
    this.startTicking();
  }

  private secondsLeft(endsAt: number): number {
    return Math.max(0, Math.ceil((endsAt - this.now()) / 1000));
  }

  private startTicking(): void {
    if (this.timer !== null || !this.mounted) return;
    this.timer = setInterval(() => {
      const endsAt = this.state.cooldownEndsAt;
      const seconds = endsAt === null ? 0 : this.secondsLeft(endsAt);
      if (seconds !== this.state.cooldownSeconds) this.set({ cooldownSeconds: seconds });
      if (seconds === 0) {
        this.set({ cooldownEndsAt: null });
        this.stopTicking();
      }
    }, 1000);
  }

  private stopTicking(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }
}
