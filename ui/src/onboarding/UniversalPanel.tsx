// The panel frame every onboarding and account screen sits in: the main column with its eyebrow,
// heading, subtitle and body, the aside beside it, and the back row.
import { useEffect, useRef, type ReactNode } from 'react';
import { Button } from './OnboardingKit';
import './onboarding.css';

export interface UniversalPanelProps {
  layout?: 'flow' | 'center' | 'tutorial' | 'setup';
  phase?: number;
  screen: string;
  title: ReactNode;
  eyebrow?: ReactNode;
  subtitle?: string;
  /** The element beside the panel. */
  stage?: ReactNode;
  busy?: boolean;
  /** The window chrome kind, passed through to the styling. */
  chrome?: string;
  onBack?: () => void;
  backLabel?: string;
  /** A new key moves the focus into the new content. */
  focusKey?: string;
  className?: string;
  children?: ReactNode;
}

export function UniversalPanel({
  layout = 'flow',
  phase,
  screen,
  title,
  eyebrow,
  subtitle,
  stage,
  busy = false,
  chrome,
  onBack,
  backLabel = 'Back',
  focusKey,
  className,
  children,
}: UniversalPanelProps) {
  const main = useRef<HTMLDivElement | null>(null);
  const heading = useRef<HTMLHeadingElement | null>(null);

  useEffect(() => {
    const column = main.current;
    if (!column) return;
    const target = column.querySelector<HTMLElement>('[data-autofocus]');
    if (target) target.focus();
    else heading.current?.focus({ preventScroll: true });
    column.scrollTop = 0;
  }, [focusKey]);

  const classes = ['universal-panel', `universal-panel--${layout}`, className ?? ''].filter(Boolean).join(' ');
  return (
    <section
      className={classes}
      data-screen={screen}
      data-phase={phase}
      data-chrome={chrome}
      aria-busy={busy || undefined}
    >
      <div className={['universal-panel__content', stage ? 'has-aside' : ''].filter(Boolean).join(' ')}>
        <div ref={main} className="universal-panel__main">
          {eyebrow ? <div className="universal-panel__eyebrow">{eyebrow}</div> : null}
          <h1 ref={heading} className="universal-panel__title" tabIndex={-1}>{title}</h1>
          {subtitle ? <p className="universal-panel__subtitle">{subtitle}</p> : null}
          <div className="universal-panel__body">{children}</div>
          {onBack ? (
            <div className="universal-panel__actions">
              <Button variant="ghost" onClick={onBack} disabled={busy} className="universal-panel__back">
                {backLabel}
              </Button>
            </div>
          ) : null}
        </div>
        {stage ? <div className="universal-panel__aside">{stage}</div> : null}
      </div>
    </section>
  );
}
