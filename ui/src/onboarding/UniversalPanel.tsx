// The panel frame every onboarding and account screen sits in: the header, the main column with
// its eyebrow, heading, subtitle and body, the aside beside it, and the button row.
import { useEffect, useRef, type ReactNode } from 'react';
import { Button } from './OnboardingKit';
import './onboarding.css';

export interface UniversalPanelProps {
  layout?: 'flow' | 'center' | 'tutorial' | 'setup';
  phase?: number;
  screen: string;
  title: ReactNode;
  eyebrow?: ReactNode;
  subtitle?: ReactNode;
  /** Above the content (the phase navigation). */
  header?: ReactNode;
  /** The element beside the main column. */
  aside?: ReactNode;
  /** The older name of `aside`. */
  stage?: ReactNode;
  busy?: boolean;
  /** The window chrome kind, passed through to the styling. */
  chrome?: string;
  onBack?: () => void;
  backLabel?: string;
  onNext?: () => void;
  nextLabel?: string;
  nextDisabled?: boolean;
  onSkip?: () => void;
  footerNote?: ReactNode;
  /** A new key moves the focus into the new content. */
  focusKey?: string;
  /** Leaves the focus where it is when it is already in a field of the body. */
  keepFieldFocus?: boolean;
  className?: string;
  body?: ReactNode;
  children?: ReactNode;
}

const FIELD_SELECTOR = 'input, textarea, select';

export function UniversalPanel({
  layout = 'flow',
  phase,
  screen,
  title,
  eyebrow,
  subtitle,
  header,
  aside,
  stage,
  busy = false,
  chrome,
  onBack,
  backLabel = 'Back',
  onNext,
  nextLabel = 'Next',
  nextDisabled = false,
  onSkip,
  footerNote,
  focusKey,
  keepFieldFocus = false,
  className,
  body,
  children,
}: UniversalPanelProps) {
  const main = useRef<HTMLDivElement | null>(null);
  const content = useRef<HTMLDivElement | null>(null);
  const bodyRef = useRef<HTMLDivElement | null>(null);
  const heading = useRef<HTMLHeadingElement | null>(null);
  const side = aside ?? stage;

  useEffect(() => {
    const column = main.current;
    if (!column) return;
    const active = document.activeElement;
    const inField = keepFieldFocus && active instanceof Element && active.matches(FIELD_SELECTOR) && bodyRef.current?.contains(active);
    if (!inField) {
      const target = column.querySelector<HTMLElement>('[data-autofocus]');
      if (target) target.focus();
      else heading.current?.focus({ preventScroll: true });
    }
    column.scrollTop = 0;
    if (content.current) content.current.scrollTop = 0;
    // Only a new key moves the focus; `keepFieldFocus` is read as it is then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusKey]);

  const classes = ['universal-panel', `universal-panel--${layout}`, className ?? ''].filter(Boolean).join(' ');
  const hasRow = Boolean(onBack || onNext);
  return (
    <section
      className={classes}
      data-screen={screen}
      data-phase={phase}
      data-chrome={chrome}
      aria-busy={busy || undefined}
    >
      {header ? <div className="universal-panel__header">{header}</div> : null}
      <div ref={content} className={['universal-panel__content', side ? 'has-aside' : ''].filter(Boolean).join(' ')}>
        <div ref={main} className="universal-panel__main">
          {eyebrow ? <div className="universal-panel__eyebrow">{eyebrow}</div> : null}
          <h1 ref={heading} className="universal-panel__title" tabIndex={-1}>{title}</h1>
          {subtitle ? <p className="universal-panel__subtitle">{subtitle}</p> : null}
          <div ref={bodyRef} className="universal-panel__body">{body}{children}</div>
          {hasRow ? (
            <div className="universal-panel__actions">
              {onBack ? (
                <Button variant="ghost" onClick={onBack} disabled={busy} className="universal-panel__back">
                  {backLabel}
                </Button>
              ) : null}
              {footerNote ? <p className="universal-panel__note">{footerNote}</p> : <span className="universal-panel__spacer" />}
              {onSkip ? (
                <Button variant="ghost" onClick={onSkip} disabled={busy} className="universal-panel__skip">
                  Skip for now
                </Button>
              ) : null}
              {onNext ? (
                <Button onClick={onNext} disabled={busy || nextDisabled} aria-busy={busy || undefined} className="universal-panel__next">
                  {nextLabel}
                </Button>
              ) : null}
            </div>
          ) : null}
        </div>
        {side ? <div className="universal-panel__aside">{side}</div> : null}
      </div>
    </section>
  );
}
