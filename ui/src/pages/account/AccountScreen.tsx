// The main window's account screens: the door, e-mail sign-in and sign-up, the six-digit code,
// the forgotten password and its confirmation. What happens on each action lives in accountFlow.
import { useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { Button, TextInput } from '../../onboarding/OnboardingKit';
import { UniversalPanel } from '../../onboarding/UniversalPanel';
import { useLegalReader } from '../../onboarding/legal/useLegalReader';
import { legalWebCopyUrl } from '../../onboarding/legal/legalDocuments';
import { MIN_PASSWORD_LENGTH } from '../../services/authMessages';
import { AccountFlow, type AccountActions, type AccountField, type AccountMethod, type AccountStep } from './accountFlow';
import type { LastSignIn } from './lastSignIn';
import logoUrl from '../../assets/zendaro-logo-128.png';
import './accountScreen.css';

export interface AccountScreenProps {
  actions: AccountActions;
  onAuthenticated: (method: AccountMethod) => void;
  accountName?: string;
  initialEmail?: string;
  initialMode?: AccountStep;
  lastUsed: LastSignIn | null;
  aside?: ReactNode;
  chrome?: string;
}

const STEP_TEXT: Record<AccountStep, { title: string; emphasis: string; submit?: string }> = {
  door: { title: 'Let’s get you', emphasis: 'started.' },
  signin: { title: 'Sign in with', emphasis: 'email.', submit: 'Sign in' },
  signup: { title: 'Create your', emphasis: 'account.', submit: 'Create account' },
  verify: { title: 'Check your', emphasis: 'email.', submit: 'Verify email' },
  forgot: { title: 'Forgot your', emphasis: 'password?', submit: 'Send reset link' },
  'reset-sent': { title: 'Check your', emphasis: 'inbox.' },
};

export const DOOR_SUBTITLE = 'Time tracking that follows your work.';
export const BUSY_LABEL = 'One moment…';
export const CONFIRMATION_HINT = `Use at least ${MIN_PASSWORD_LENGTH} characters. Spaces and longer passphrases work too.`;
const SAMPLE_EMAIL = 'you@example.com';

export const FIELD_IDS: Record<AccountField, string> = {
  email: 'auth-email',
  password: 'password',
  confirmation: 'confirmation',
  code: 'auth-code',
};

function focusField(field: AccountField): void {
  document.getElementById(FIELD_IDS[field])?.focus();
}

export function GoogleMark({ size = 18 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 48 48" aria-hidden="true" focusable="false" className="oba-google-mark">
      <path fill="#EA4335" d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z" />
      <path fill="#4285F4" d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z" />
      <path fill="#FBBC05" d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z" />
      <path fill="#34A853" d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z" />
    </svg>
  );
}

function ZendaroLogo() {
  return (
    <span className="oba-logo">
      <img className="oba-logo__mark" src={logoUrl} width={36} height={36} alt="" />
      <span className="oba-logo__word">Zendaro</span>
    </span>
  );
}

function Alert({ text }: { text?: string }) {
  if (!text) return null;
  return (
    <p className="oba-alert" role="alert">
      <Icon name="info" size={16} />
      <span>{text}</span>
    </p>
  );
}

function Notice({ text }: { text: string }) {
  return text ? <p className="oba-notice" role="status">{text}</p> : null;
}

function TextButton({ onClick, disabled, children, className }: { onClick: () => void; disabled?: boolean; children: ReactNode; className?: string }) {
  return (
    <button type="button" className={['oba-link', className ?? ''].filter(Boolean).join(' ')} onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}

/** Forwards to the newest `actions` the host passed, so the flow is made once. */
function useLatestActions(actions: AccountActions): AccountActions {
  const ref = useRef(actions);
  ref.current = actions;
  const [proxy] = useState<AccountActions>(() => ({
    google: () => ref.current.google(),
    cancelGoogle: () => ref.current.cancelGoogle(),
    signIn: (email, password) => ref.current.signIn(email, password),
    signUp: (email, password) => ref.current.signUp(email, password),
    verifySignup: (email, code) => ref.current.verifySignup(email, code),
    resendSignup: (email) => ref.current.resendSignup(email),
    resetPassword: (email) => ref.current.resetPassword(email),
  }));
  return proxy;
}

export function AccountScreen({
  actions,
  onAuthenticated,
  accountName,
  initialEmail = '',
  initialMode,
  lastUsed,
  aside,
  chrome,
}: AccountScreenProps) {
  const stableActions = useLatestActions(actions);
  const onAuthenticatedRef = useRef(onAuthenticated);
  onAuthenticatedRef.current = onAuthenticated;
  const [flow] = useState(
    () =>
      new AccountFlow({
        actions: stableActions,
        onAuthenticated: (method) => onAuthenticatedRef.current(method),
        focusField,
        initialEmail,
        initialStep: initialMode,
      }),
  );
  useEffect(() => flow.attach(), [flow]);
  const state = useSyncExternalStore(flow.subscribe, flow.getState);
  const legal = useLegalReader();
  const [revealed, setRevealed] = useState(false);
  useEffect(() => setRevealed(false), [state.step]);

  const { step, busy, errors } = state;
  const text = STEP_TEXT[step];
  const door = step === 'door';

  const body = door ? (
    <div className="oba-door">
      {accountName ? (
        <Button variant="primary" className="oba-door__button oba-door__continue" onClick={() => flow.continueAsSession()} disabled={busy}>
          <span>Continue as {accountName}</span>
          <Icon name="arrow-right" size={18} />
        </Button>
      ) : (
        <>
          <Button variant="ghost" className="oba-door__button oba-door__google" onClick={() => void flow.google()} disabled={busy}>
            <GoogleMark />
            <span>{state.googleOpening ? 'Opening your browser…' : 'Continue with Google'}</span>
            {lastUsed === 'google' && !state.googleOpening ? <span className="oba-badge">Last used</span> : null}
          </Button>
          {state.googleOpening ? (
            <TextButton className="oba-door__cancel" onClick={() => flow.cancelGoogle()}>
              Cancel browser sign-in
            </TextButton>
          ) : null}
          <Button variant="ghost" className="oba-door__button oba-door__email" onClick={() => flow.goTo('signin')} disabled={busy}>
            <Icon name="mail" size={18} />
            <span>Continue with email</span>
            {lastUsed === 'email' ? <span className="oba-badge">Last used</span> : null}
          </Button>
        </>
      )}
      <Alert text={errors.form} />
      <p className="oba-terms">
        By continuing, you agree to our{' '}
        <a href={legalWebCopyUrl('terms')} onClick={legal.linkTo('terms')}>Terms of Service</a>{' '}
        and{' '}
        <a href={legalWebCopyUrl('privacy')} onClick={legal.linkTo('privacy')}>Privacy Policy</a>.
      </p>
      <Notice text={state.notice} />
    </div>
  ) : step === 'reset-sent' ? (
    <div className="oba-sent">
      <span className="oba-sent__tile" aria-hidden="true">
        <Icon name="mail" size={22} />
      </span>
      <p className="oba-lead">
        If an account uses <strong>{state.email}</strong>, you’ll receive a link to reset its password.
      </p>
      <Button variant="primary" fullWidth className="oba-submit" onClick={() => flow.goTo('signin')} disabled={busy}>
        Back to sign in
      </Button>
      <p className="oba-aside-line">
        Wrong address? <TextButton onClick={() => flow.goTo('forgot')} disabled={busy}>Try another email</TextButton>
      </p>
      <Notice text={state.notice} />
    </div>
  ) : (
    <form
      className="oba-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void flow.submit();
      }}
    >
      {step === 'forgot' ? <p className="oba-lead">Enter your email and we’ll send you a reset link.</p> : null}
      {step === 'verify' ? (
        <p className="oba-lead">
          Enter the six-digit code sent to <strong>{state.email}</strong>.
        </p>
      ) : null}
      {step === 'signin' || step === 'signup' || step === 'forgot' ? (
        <TextInput
          id={FIELD_IDS.email}
          name="email"
          label="Email address"
          type="email"
          autoComplete="email"
          placeholder={SAMPLE_EMAIL}
          required
          data-autofocus=""
          value={state.email}
          error={errors.email}
          onChange={(event) => flow.setEmail(event.target.value)}
        />
      ) : null}
      {step === 'signin' || step === 'signup' ? (
        <PasswordField
          label={step === 'signup' ? 'Create password' : 'Password'}
          autoComplete={step === 'signup' ? 'new-password' : 'current-password'}
          placeholder={step === 'signup' ? `At least ${MIN_PASSWORD_LENGTH} characters` : 'Enter your password'}
          value={state.password}
          error={errors.password}
          revealed={revealed}
          onReveal={() => setRevealed((shown) => !shown)}
          onChange={(value) => flow.setPassword(value)}
          labelAside={
            step === 'signin' ? (
              <TextButton className="oba-forgot" onClick={() => flow.goTo('forgot')} disabled={busy}>
                Forgot password?
              </TextButton>
            ) : undefined
          }
        />
      ) : null}
      {step === 'signup' ? (
        <TextInput
          id={FIELD_IDS.confirmation}
          label="Confirm password"
          type={revealed ? 'text' : 'password'}
          autoComplete="new-password"
          value={state.confirmation}
          error={errors.confirmation}
          hint={CONFIRMATION_HINT}
          onChange={(event) => flow.setConfirmation(event.target.value)}
        />
      ) : null}
      {step === 'verify' ? (
        <TextInput
          id={FIELD_IDS.code}
          name="code"
          label="Verification code"
          className="oba-code"
          autoComplete="one-time-code"
          inputMode="numeric"
          maxLength={6}
          placeholder="000000"
          data-autofocus=""
          value={state.code}
          error={errors.code}
          onChange={(event) => flow.setCode(event.target.value)}
        />
      ) : null}
      <Alert text={errors.form} />
      <Button type="submit" variant="primary" fullWidth className="oba-submit" disabled={busy}>
        <span>{busy ? BUSY_LABEL : text.submit}</span>
        <Icon name="arrow-right" size={18} />
      </Button>
      {step === 'signin' ? (
        <p className="oba-aside-line">
          New to Zendaro? <TextButton onClick={() => flow.goTo('signup')} disabled={busy}>Create an account</TextButton>
        </p>
      ) : null}
      {step === 'signup' ? (
        <p className="oba-aside-line">
          Already have an account? <TextButton onClick={() => flow.goTo('signin')} disabled={busy}>Sign in</TextButton>
        </p>
      ) : null}
      {step === 'verify' ? (
        <div className="oba-verify-row">
          <TextButton onClick={() => flow.goTo('signup')} disabled={busy}>Change email</TextButton>
          <TextButton className="oba-resend" onClick={() => void flow.resend()} disabled={busy || state.cooldownSeconds > 0}>
            {state.cooldownSeconds > 0 ? `Resend code in ${state.cooldownSeconds}s` : 'Resend code'}
          </TextButton>
        </div>
      ) : null}
      {step === 'forgot' ? (
        <p className="oba-aside-line">
          <TextButton onClick={() => flow.goTo('signin')} disabled={busy}>Back to sign in</TextButton>
        </p>
      ) : null}
      <Notice text={state.notice} />
    </form>
  );

  return (
    <div className={['oba', 'oba-account', door ? 'is-door' : 'is-form'].join(' ')} data-auth-step={step}>
      <UniversalPanel
        layout="flow"
        phase={0}
        screen={door ? 'welcome' : 'account'}
        focusKey={step}
        title={
          <>
            {text.title} <em>{text.emphasis}</em>
          </>
        }
        eyebrow={door ? <ZendaroLogo /> : undefined}
        subtitle={door ? DOOR_SUBTITLE : undefined}
        onBack={step === 'signin' ? () => flow.goTo('door') : undefined}
        busy={busy}
        stage={aside}
        chrome={chrome}
      >
        {body}
      </UniversalPanel>
      {legal.reader}
    </div>
  );
}

interface PasswordFieldProps {
  label: string;
  autoComplete: string;
  placeholder: string;
  value: string;
  error?: string;
  revealed: boolean;
  onReveal: () => void;
  onChange: (value: string) => void;
  labelAside?: ReactNode;
}

function PasswordField({ label, autoComplete, placeholder, value, error, revealed, onReveal, onChange, labelAside }: PasswordFieldProps) {
  const fieldName = label.toLowerCase();
  return (
    <TextInput
      id={FIELD_IDS.password}
      label={label}
      type={revealed ? 'text' : 'password'}
      autoComplete={autoComplete}
      placeholder={placeholder}
      value={value}
      error={error}
      labelAside={labelAside}
      onChange={(event) => onChange(event.target.value)}
      trailing={
        <button
          type="button"
          className="oba-reveal"
          aria-pressed={revealed}
          aria-label={`${revealed ? 'Hide' : 'Show'} ${fieldName}`}
          onClick={onReveal}
        >
          <Icon name={revealed ? 'eye-off' : 'eye'} size={18} />
        </button>
      }
    />
  );
}
