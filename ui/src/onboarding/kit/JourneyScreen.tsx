// A full onboarding screen: the panel with its phase navigation, stage, error line, Enter to
// continue, and the focus moved to each new step.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { getCurrentWindow, isDesktopHost, detectPlatform } from '../../platform';
import { UniversalPanel } from '../UniversalPanel';
import { chromeKindFor, type ChromeKind } from './chrome';
import { shouldContinueOnEnter } from './enterKeys';
import { PhaseNav } from './PhaseNav';
import './kit.css';

export type JourneyLayout = 'flow' | 'center' | 'tutorial' | 'setup';

export interface JourneyScreenProps {
  layout?: JourneyLayout;
  phase?: number | null;
  screen: string;
  title: ReactNode;
  eyebrow?: ReactNode;
  subtitle?: ReactNode;
  stage?: ReactNode;
  body?: ReactNode;
  error?: string | null;
  /** The id of the element the error is about; it takes the focus when the error shows. */
  errorTarget?: string | null;
  onBack?: () => void;
  onNext?: () => void;
  onSkip?: () => void;
  nextLabel?: string;
  nextDisabled?: boolean;
  footerNote?: ReactNode;
  busy?: boolean;
  chrome?: ChromeKind;
  className?: string;
  focusKey?: string;
}

function WindowFrame() {
  const act = (op: 'minimize' | 'toggleMaximize' | 'close') => () => {
    if (!isDesktopHost()) return;
    const win = getCurrentWindow();
    const run = op === 'minimize' ? win.minimize() : op === 'close' ? win.close() : win.isMaximized().then((max) => (max ? win.unmaximize() : win.maximize()));
    run.catch(() => undefined);
  };
  return (
    <div className="ob-frame" onMouseDown={(event) => event.button === 0 && event.target === event.currentTarget && isDesktopHost() && void getCurrentWindow().startDragging().catch(() => undefined)}>
      <button type="button" className="ob-frame__button" aria-label="Minimize" onClick={act('minimize')}><Icon name="minus" size={14} /></button>
      <button type="button" className="ob-frame__button" aria-label="Maximize" onClick={act('toggleMaximize')}><Icon name="square" size={12} /></button>
      <button type="button" className="ob-frame__button is-close" aria-label="Close" onClick={act('close')}><Icon name="x" size={14} /></button>
    </div>
  );
}

export function JourneyScreen({
  layout = 'flow',
  phase,
  screen,
  title,
  eyebrow,
  subtitle,
  stage,
  body,
  error,
  errorTarget,
  onBack,
  onNext,
  onSkip,
  nextLabel,
  nextDisabled,
  footerNote,
  busy = false,
  chrome,
  className,
  focusKey,
}: JourneyScreenProps) {
  const kind = chrome ?? chromeKindFor(detectPlatform());
  const withStage = stage && layout !== 'center' && layout !== 'setup' ? stage : null;
  const withPhases = phase !== null && phase !== undefined && layout !== 'setup';
  const latest = useRef({ onNext, busy });
  latest.current = { onNext, busy };

  useEffect(() => {
    if (!error || !errorTarget) return;
    document.getElementById(errorTarget)?.focus();
  }, [error, errorTarget]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const { onNext: next, busy: working } = latest.current;
    if (!next || working) return;
    const press = {
      key: event.key, repeat: event.repeat, isComposing: event.nativeEvent.isComposing,
      shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, altKey: event.altKey, metaKey: event.metaKey,
      defaultPrevented: event.defaultPrevented, target: event.target,
    };
    if (!shouldContinueOnEnter(press)) return;
    event.preventDefault();
    next();
  };

  return (
    <div className={['ob-screen', `ob-screen--${layout}`, `ob-chrome--${kind}`, className ?? ''].filter(Boolean).join(' ')} data-screen-id={screen} onKeyDown={onKeyDown}>
      {kind === 'frame' ? <WindowFrame /> : null}
      {kind === 'mac' ? <div className="ob-drag-strip" aria-hidden="true" onMouseDown={() => isDesktopHost() && void getCurrentWindow().startDragging().catch(() => undefined)} /> : null}
      <UniversalPanel
        layout={layout}
        phase={withPhases ? (phase as number) : undefined}
        screen={screen}
        title={title}
        eyebrow={eyebrow}
        subtitle={subtitle}
        header={withPhases ? <PhaseNav current={phase as number} /> : undefined}
        aside={withStage ?? undefined}
        busy={busy}
        chrome={kind}
        onBack={onBack}
        onNext={onNext}
        nextLabel={nextLabel}
        nextDisabled={nextDisabled}
        onSkip={onSkip}
        footerNote={footerNote}
        focusKey={focusKey ?? screen}
        keepFieldFocus
        body={
          <>
            {body}
            {error ? (
              <p className="ob-error" role="alert">
                <Icon name="info" size={16} />
                <span>{error}</span>
              </p>
            ) : null}
          </>
        }
      />
    </div>
  );
}
