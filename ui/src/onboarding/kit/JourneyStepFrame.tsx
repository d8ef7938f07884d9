// A journey step: the screen filled from the step's presentation.
import type { ReactNode } from 'react';
import type { PlatformKind } from '../../platform';
import type { JourneyAnswers } from '../model/answers';
import { journeyStepView, type StepId } from '../model/steps';
import type { ChromeKind } from './chrome';
import { JourneyScreen } from './JourneyScreen';

export interface JourneyStepFrameProps {
  step: StepId;
  answers: JourneyAnswers;
  platform?: PlatformKind;
  stage?: ReactNode;
  body?: ReactNode;
  error?: string | null;
  errorTarget?: string | null;
  busy?: boolean;
  onNext?: () => void;
  onBack?: () => void;
  onSkip?: () => void;
  chrome?: ChromeKind;
  footerNote?: ReactNode;
}

export function JourneyStepFrame({ step, answers, platform, stage, body, error, errorTarget, busy, onNext, onBack, onSkip, chrome, footerNote }: JourneyStepFrameProps) {
  const view = journeyStepView(step, answers, platform);
  const title = view.emphasis ? <>{view.title} <em>{view.emphasis}</em></> : view.title;
  return (
    <JourneyScreen
      layout={view.layout}
      phase={view.phase}
      screen={view.id}
      focusKey={view.id}
      title={title}
      subtitle={view.subtitle || undefined}
      stage={view.layout === 'center' ? undefined : stage}
      body={body}
      error={error}
      errorTarget={errorTarget}
      busy={busy}
      nextLabel={view.nextLabel}
      onNext={onNext}
      onBack={view.hasBack ? onBack : undefined}
      onSkip={view.canSkip ? onSkip : undefined}
      footerNote={footerNote ?? view.footerNote ?? undefined}
      chrome={chrome}
    />
  );
}
