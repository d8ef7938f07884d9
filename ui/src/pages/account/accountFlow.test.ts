// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ACCOUNT_MESSAGES,
  AccountFlow,
  accountErrorText,
  codeInput,
  firstFailingField,
  submitOutcome,
  validateStep,
  type AccountActions,
  type AccountFields,
  type AccountOutcome,
  type AccountStep,
  type SubmitAnswer,
} from './accountFlow';

const ok = { error: null };

function fakeActions(overrides: Partial<AccountActions> = {}): AccountActions {
  return {
    google: vi.fn(async () => undefined),
    cancelGoogle: vi.fn(),
    signIn: vi.fn(async () => ({ error: null, needsVerification: false })),
    signUp: vi.fn(async () => ({ error: null, alreadyRegistered: false })),
    verifySignup: vi.fn(async () => ok),
    resendSignup: vi.fn(async () => ok),
    resetPassword: vi.fn(async () => ok),
    ...overrides,
  };
}

function makeFlow(actions: AccountActions, options: { initialEmail?: string; initialStep?: AccountStep } = {}) {
  const onAuthenticated = vi.fn();
  const focusField = vi.fn();
  const flow = new AccountFlow({ actions, onAuthenticated, focusField, ...options });
  const detach = flow.attach();
  return { flow, onAuthenticated, focusField, detach };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const fields = (patch: Partial<AccountFields>): AccountFields => ({ email: 'a@b.io', password: 'secret123', confirmation: 'secret123', code: '123456', ...patch });

describe('validateStep', () => {
  const cases: Array<[string, AccountStep, Partial<AccountFields>, Record<string, string>]> = [
    ['signin without a dot after the at sign', 'signin', { email: 'a@b' }, { email: ACCOUNT_MESSAGES.email }],
    ['signin with an empty password', 'signin', { password: '' }, { password: ACCOUNT_MESSAGES.password }],
    ['signin with seven characters is sent', 'signin', { password: 'seven77' }, {}],
    ['signup with seven characters', 'signup', { password: 'seven77', confirmation: 'seven77' }, { password: ACCOUNT_MESSAGES.passwordLength }],
    ['signup without a confirmation', 'signup', { confirmation: '' }, { confirmation: ACCOUNT_MESSAGES.confirmationMissing }],
    ['signup with a different confirmation', 'signup', { confirmation: 'secret124' }, { confirmation: ACCOUNT_MESSAGES.confirmationMismatch }],
    ['signup with every field wrong', 'signup', { email: '', password: '', confirmation: '' }, {
      email: ACCOUNT_MESSAGES.email,
      password: ACCOUNT_MESSAGES.password,
      confirmation: ACCOUNT_MESSAGES.confirmationMissing,
    }],
    ['verify with five digits', 'verify', { code: '12345' }, { code: ACCOUNT_MESSAGES.code }],
    ['verify checks only the code', 'verify', { email: 'nope', password: '' }, {}],
    ['forgot checks only the e-mail', 'forgot', { email: 'x', password: '' }, { email: ACCOUNT_MESSAGES.email }],
    ['door has nothing to check', 'door', { email: '' }, {}],
  ];
  it.each(cases)('%s', (_name, step, patch, expected) => {
    expect(validateStep(step, fields(patch))).toEqual(expected);
  });

  it('names the first failing field in the order email, password, confirmation, code', () => {
    expect(firstFailingField({ confirmation: 'x', password: 'y' })).toBe('password');
    expect(firstFailingField({ code: 'x', email: 'y' })).toBe('email');
    expect(firstFailingField({ form: 'x' })).toBeNull();
  });
});

describe('codeInput', () => {
  it.each([
    ['12a-34 5678', '123456'],
    ['１２3', '3'],
    ['', ''],
    ['000000', '000000'],
  ])('%j keeps %j', (typed, kept) => {
    expect(codeInput(typed)).toBe(kept);
  });
});

describe('submitOutcome', () => {
  const email = 'a@b.io';
  const rows: Array<[string, AccountStep, SubmitAnswer, AccountOutcome]> = [
    ['signin succeeds', 'signin', { error: null }, { kind: 'authenticated', method: 'signin' }],
    ['signin flagged unverified', 'signin', { error: { message: 'x' }, needsVerification: true }, { kind: 'step', step: 'verify', email, resend: true }],
    ['signin error that says unconfirmed', 'signin', { error: { message: 'Email not confirmed' } }, { kind: 'step', step: 'verify', email, resend: true }],
    ['signin wrong password', 'signin', { error: { message: 'Invalid login credentials', code: 'invalid_credentials' } }, {
      kind: 'errors',
      errors: { form: 'Your email or password isn’t right. Please try again.' },
    }],
    ['signup succeeds', 'signup', { error: null }, { kind: 'step', step: 'verify', email, startCooldown: true }],
    ['signup already registered (flag)', 'signup', { error: null, alreadyRegistered: true }, {
      kind: 'step', step: 'signin', email, notice: ACCOUNT_MESSAGES.alreadyRegistered,
    }],
    ['signup already registered (error)', 'signup', { error: { message: 'User already registered' } }, {
      kind: 'step', step: 'signin', email, notice: ACCOUNT_MESSAGES.alreadyRegistered,
    }],
    ['signup other error', 'signup', { error: { message: 'boom from the database' } }, { kind: 'errors', errors: { form: ACCOUNT_MESSAGES.unknown } }],
    ['verify succeeds', 'verify', { error: null }, { kind: 'authenticated', method: 'signup' }],
    ['verify wrong code', 'verify', { error: { message: 'Token has expired or is invalid', code: 'otp_expired' } }, {
      kind: 'errors',
      errors: { code: 'That code isn’t right, or it has expired. Try again, or send a new one.' },
    }],
    ['forgot succeeds', 'forgot', { error: null }, { kind: 'step', step: 'reset-sent', email }],
    ['forgot fails', 'forgot', { error: { message: 'Too many requests' } }, {
      kind: 'errors',
      errors: { form: 'Too many attempts. Please wait a minute and try again.' },
    }],
  ];
  it.each(rows)('%s', (_name, step, answer, expected) => {
    expect(submitOutcome(step, email, answer)).toEqual(expected);
  });
});

describe('accountErrorText', () => {
  it.each([
    ['no error', null, ACCOUNT_MESSAGES.unknown],
    ['a friendly text wins', { message: 'Failed to fetch' }, 'Couldn’t connect. Check your connection and try again.'],
    ['a plain text is read as the message', 'Invalid login credentials', 'Your email or password isn’t right. Please try again.'],
    ['a running session blocks the link', { message: '  Stop the current tracking session before switching accounts. (identity/switch-blocked-active-session) ' },
      'Stop the current tracking session before switching accounts. (identity/switch-blocked-active-session)'],
    ['local data not activated', 'Could not activate local data for this account: Database error: locked',
      'Could not activate local data for this account: Database error: locked'],
    ['no session from verification', { message: 'Verification did not return a session. Request a new code and try again.' },
      'Verification did not return a session. Request a new code and try again.'],
    ['Google timed out', new Error('Google sign-in timed out. Please try again.'), 'Google sign-in timed out. Please try again.'],
    ['Google already running', new Error('Google sign-in is already in progress.'), 'Google sign-in is already in progress.'],
    ['a raw backend text never shows', { message: 'duplicate key value violates unique constraint "users_pkey"' }, ACCOUNT_MESSAGES.unknown],
    ['a prefix in the middle does not count', 'Error: Google sign-in timed out', ACCOUNT_MESSAGES.unknown],
  ])('%s', (_name, error, expected) => {
    expect(accountErrorText(error)).toBe(expected);
  });
});

describe('AccountFlow', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it('starts on verify with an initial e-mail, on the door without, or on the step asked for', () => {
    expect(makeFlow(fakeActions(), { initialEmail: 'a@b.io' }).flow.getState()).toMatchObject({ step: 'verify', email: 'a@b.io' });
    expect(makeFlow(fakeActions()).flow.getState().step).toBe('door');
    expect(makeFlow(fakeActions(), { initialEmail: 'a@b.io', initialStep: 'signin' }).flow.getState().step).toBe('signin');
  });

  it('focuses the first failing field on the next tick and sends nothing', async () => {
    const actions = fakeActions();
    const { flow, focusField } = makeFlow(actions, { initialStep: 'signin' });
    flow.setEmail('person@example');
    await flow.submit();
    expect(flow.getState().errors).toEqual({ email: ACCOUNT_MESSAGES.email, password: ACCOUNT_MESSAGES.password });
    expect(focusField).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(0);
    expect(focusField).toHaveBeenCalledWith('email');
    expect(actions.signIn).not.toHaveBeenCalled();
  });

  it('sends a normalised e-mail and ends with the method on success, clearing the secrets', async () => {
    const actions = fakeActions();
    const { flow, onAuthenticated } = makeFlow(actions, { initialStep: 'signin' });
    flow.setEmail('  Person@Example.COM ');
    flow.setPassword('seven77');
    await flow.submit();
    expect(actions.signIn).toHaveBeenCalledWith('person@example.com', 'seven77');
    expect(onAuthenticated).toHaveBeenCalledWith('signin');
    expect(flow.getState()).toMatchObject({ password: '', busy: false });
  });

  it.each([
    ['the resend succeeds', ok, ACCOUNT_MESSAGES.verifyResent, undefined, 60],
    ['the resend fails', { error: { message: 'Email rate exceeded', code: 'over_email_send_rate_limit' } }, ACCOUNT_MESSAGES.verifyNotResent,
      'Too many attempts. Please wait a minute and try again.', 0],
  ])('an unverified sign-in goes to verify and resends the code: %s', async (_name, resendAnswer, notice, formError, seconds) => {
    const actions = fakeActions({
      signIn: vi.fn(async () => ({ error: { message: 'Email not confirmed' }, needsVerification: true })),
      resendSignup: vi.fn(async () => resendAnswer),
    });
    const { flow, onAuthenticated } = makeFlow(actions, { initialStep: 'signin' });
    flow.setEmail('A@B.io');
    flow.setPassword('pw');
    await flow.submit();
    expect(actions.resendSignup).toHaveBeenCalledWith('a@b.io');
    expect(flow.getState()).toMatchObject({ step: 'verify', email: 'a@b.io', password: '', notice, cooldownSeconds: seconds });
    expect(flow.getState().errors.form).toBe(formError);
    expect(onAuthenticated).not.toHaveBeenCalled();
  });

  it('an already registered sign-up lands on signin with the notice and the e-mail', async () => {
    const actions = fakeActions({ signUp: vi.fn(async () => ({ error: null, alreadyRegistered: true })) });
    const { flow } = makeFlow(actions, { initialStep: 'signup' });
    flow.setEmail('taken@b.io');
    flow.setPassword('longenough');
    flow.setConfirmation('longenough');
    await flow.submit();
    expect(flow.getState()).toMatchObject({
      step: 'signin', email: 'taken@b.io', password: '', confirmation: '', notice: ACCOUNT_MESSAGES.alreadyRegistered,
    });
  });

  it('a wrong code shows under the code field and focuses it', async () => {
    const actions = fakeActions({ verifySignup: vi.fn(async () => ({ error: { message: 'Token has expired or is invalid' } })) });
    const { flow, focusField } = makeFlow(actions, { initialEmail: 'a@b.io' });
    flow.setCode('111111');
    await flow.submit();
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().errors).toEqual({ code: 'That code isn’t right, or it has expired. Try again, or send a new one.' });
    expect(focusField).toHaveBeenCalledWith('code');
  });

  it('ignores a second submit and a step change while a request runs', async () => {
    const pending = deferred<{ error: null }>();
    const actions = fakeActions({ resetPassword: vi.fn(() => pending.promise) });
    const { flow } = makeFlow(actions, { initialStep: 'forgot' });
    flow.setEmail('a@b.io');
    const first = flow.submit();
    expect(flow.getState().busy).toBe(true);
    await flow.submit();
    flow.goTo('signin');
    expect(actions.resetPassword).toHaveBeenCalledTimes(1);
    expect(flow.getState().step).toBe('forgot');
    pending.resolve({ error: null });
    await first;
    expect(flow.getState()).toMatchObject({ step: 'reset-sent', busy: false });
  });

  it('turns an exception from an operation into the form error', async () => {
    const actions = fakeActions({ signIn: vi.fn(async () => { throw new Error('Could not activate local data for this account'); }) });
    const { flow } = makeFlow(actions, { initialStep: 'signin' });
    flow.setEmail('a@b.io');
    flow.setPassword('pw');
    await flow.submit();
    expect(flow.getState()).toMatchObject({ busy: false, errors: { form: 'Could not activate local data for this account' } });
  });

  it('leaves the state alone when the answer arrives after the screen went away', async () => {
    const pending = deferred<{ error: null }>();
    const actions = fakeActions({ signIn: vi.fn(() => pending.promise) });
    const { flow, onAuthenticated, detach } = makeFlow(actions, { initialStep: 'signin' });
    flow.setEmail('a@b.io');
    flow.setPassword('pw');
    const running = flow.submit();
    detach();
    pending.resolve({ error: null });
    await running;
    expect(onAuthenticated).not.toHaveBeenCalled();
    expect(flow.getState().busy).toBe(true);
  });

  describe('Google', () => {
    it.each([
      ['a cancelled flow shows nothing', new Error('Google sign-in cancelled.'), undefined],
      ['any case of "cancelled" counts', 'User CANCELLED the request', undefined],
      ['another error becomes the form error', new Error('Google sign-in timed out. Please try again.'), 'Google sign-in timed out. Please try again.'],
      ['a raw error becomes the unknown text', new Error('OAuth redirect did not include a code.'), ACCOUNT_MESSAGES.unknown],
    ])('%s', async (_name, thrown, formError) => {
      const actions = fakeActions({ google: vi.fn(async () => { throw thrown; }) });
      const { flow, onAuthenticated } = makeFlow(actions);
      await flow.google();
      expect(flow.getState()).toMatchObject({ step: 'door', busy: false, googleOpening: false });
      expect(flow.getState().errors.form).toBe(formError);
      expect(onAuthenticated).not.toHaveBeenCalled();
    });

    it('shows the opening state while the browser flow runs, and cancel stays possible', async () => {
      const pending = deferred<void>();
      const actions = fakeActions({ google: vi.fn(() => pending.promise) });
      const { flow, onAuthenticated } = makeFlow(actions);
      const running = flow.google();
      expect(flow.getState()).toMatchObject({ busy: true, googleOpening: true });
      flow.cancelGoogle();
      await vi.advanceTimersByTimeAsync(0);
      expect(actions.cancelGoogle).toHaveBeenCalledTimes(1);
      pending.resolve();
      await running;
      expect(onAuthenticated).toHaveBeenCalledWith('google');
      expect(flow.getState().googleOpening).toBe(false);
    });
  });

  describe('resend cooldown', () => {
    async function signedUp(actions: AccountActions) {
      const made = makeFlow(actions, { initialStep: 'signup' });
      made.flow.setEmail('a@b.io');
      made.flow.setPassword('longenough');
      made.flow.setConfirmation('longenough');
      await made.flow.submit();
      return made;
    }

    it('counts down from 60 after a sign-up and lets the button resend at 0', async () => {
      const actions = fakeActions();
      const { flow } = await signedUp(actions);
      expect(flow.getState()).toMatchObject({ step: 'verify', cooldownSeconds: 60 });
      await vi.advanceTimersByTimeAsync(1000);
      expect(flow.getState().cooldownSeconds).toBe(59);
      await flow.resend();
      expect(actions.resendSignup).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(59_000);
      expect(flow.getState().cooldownSeconds).toBe(0);
      flow.setCode('12');
      await flow.resend();
      expect(actions.resendSignup).toHaveBeenCalledWith('a@b.io');
      expect(flow.getState()).toMatchObject({ cooldownSeconds: 60, code: '', notice: ACCOUNT_MESSAGES.codeResent });
    });

    it('a failed resend shows the form error and leaves the cooldown as it was', async () => {
      const actions = fakeActions({ resendSignup: vi.fn(async () => ({ error: { message: 'For security purposes, too many requests' } })) });
      const { flow } = await signedUp(actions);
      await vi.advanceTimersByTimeAsync(60_000);
      await flow.resend();
      expect(flow.getState()).toMatchObject({ cooldownSeconds: 0, cooldownEndsAt: null, notice: '' });
      expect(flow.getState().errors.form).toBe('Too many attempts. Please wait a minute and try again.');
    });
  });

  it('clears secrets, errors and the notice on a manual step change but keeps the e-mail', async () => {
    const actions = fakeActions({ signUp: vi.fn(async () => ({ error: null, alreadyRegistered: true })) });
    const { flow } = makeFlow(actions, { initialStep: 'signup' });
    flow.setEmail('a@b.io');
    flow.setPassword('longenough');
    flow.setConfirmation('longenough');
    await flow.submit();
    flow.setPassword('typed');
    flow.goTo('forgot');
    expect(flow.getState()).toMatchObject({ step: 'forgot', email: 'a@b.io', password: '', notice: '', errors: {} });
  });

  it('typing clears that field’s error and the form error; the code field clears them all', async () => {
    const { flow } = makeFlow(fakeActions(), { initialStep: 'signup' });
    await flow.submit();
    flow.setPassword('x');
    expect(Object.keys(flow.getState().errors).filter((key) => flow.getState().errors[key as 'email'])).toEqual(['email', 'confirmation']);
    flow.goTo('verify');
    await flow.submit();
    flow.setCode('12a-34 5678');
    expect(flow.getState()).toMatchObject({ code: '123456', errors: {} });
  });
});
