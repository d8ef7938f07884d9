// The first-run journey in the main window: the controller on the real stores, the practice session
// the lessons share, the frame around every step, the screens of the question steps, the lessons and
// the permission and shortcut steps, and the recap and savings steps.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { PlatformKind } from '../platform';
import { useUser } from '../services/user';
import { setJourneyStageShown } from '../services/window/journeyStage';
import { Button } from './OnboardingKit';
import { chromeKindFor } from './kit/chrome';
import { JourneyScreen } from './kit/JourneyScreen';
import { JourneyStepFrame } from './kit/JourneyStepFrame';
import { useOnboardingJourney, type CompletionSummary, type JourneyState, type OnboardingJourney } from './journey';
import { journeyStepView, type StepId } from './model/steps';
import { errorTargetFor, type JourneyMemory, type StepScreen, type StepScreenProps } from './flow/stepScreen';
import { useJourneyAdapter } from './flow/useJourneyAdapter';
import { useNarrowWindow } from './flow/useNarrowWindow';
import { nameStep } from './steps/name/NameStep';
import { sourceStep } from './steps/source/SourceStep';
import { helpStep } from './steps/help/HelpStep';
import { workStep } from './steps/kindOfWork/WorkStep';
import { trackerStep } from './steps/tracker/TrackerStep';
import { plannerStep } from './steps/planner/PlannerStep';
import { frustrationsStep } from './steps/frustrations/FrustrationsStep';
import { privacyStep } from './steps/privacy/PrivacyStep';
import { scheduleStep } from './steps/schedule/ScheduleStep';
import { workspaceStep } from './steps/workspace/WorkspaceStep';
import { projectStep } from './steps/project/ProjectStep';
import { permissionScreen } from './steps/permissionSlot';
import { lessonScreen } from './lessons/lessonSlot';
import { recapScreen } from './steps/recapSlot';
import { loadRecapDay } from './steps/recap/loadRecapDay';
import { fileAddressPrefix, isDesktopHost } from '../platform';
import { getAppEntriesRange, getAppIconsDir, getTimeEntriesRange } from '../services/localDb';
import { useOptionalTimeTracking } from '../services/tracking/TimeTrackingProvider';
import type { OnboardingDay } from '../onboardingTimeline/timelineBridge';
import { usePracticeSession } from './practice/usePracticeSession';
import type { PracticeSession } from './practice/practiceSession';
import './flow/journey.css';

export interface OnboardingFlowProps {
  platform: PlatformKind;
  email: string;
  /** The shell's completion handler (it stores the answers with the hosted profile). */
  onComplete: (summary: { accountType: string; displayName: string | null; answers: Record<string, unknown> }) => void;
  onSignOut: () => Promise<void>;
}

const QUESTION_SCREENS: Partial<Record<StepId, StepScreen>> = {
  name: nameStep,
  source: sourceStep,
  help: helpStep,
  work: workStep,
  tracker: trackerStep,
  planner: plannerStep,
  frustrations: frustrationsStep,
  privacy: privacyStep,
  schedule: scheduleStep,
  workspace: workspaceStep,
  project: projectStep,
};

/**
 * The renderers later work fills, asked in this order before the question screens: the lessons
 * (`timer`, `switch`, `widget`), then recap and savings, then the `mac` and `shortcut` bodies.
 */
export interface JourneySlots {
  lesson: (props: StepScreenProps) => StepScreen | null;
  recap: (props: StepScreenProps) => StepScreen | null;
  permission: (props: StepScreenProps) => StepScreen | null;
}

const DEFAULT_SLOTS: JourneySlots = { lesson: lessonScreen, recap: recapScreen, permission: permissionScreen };

export function screenFor(step: StepId, props: StepScreenProps, slots: JourneySlots = DEFAULT_SLOTS): StepScreen | null {
  return slots.lesson(props) ?? slots.recap(props) ?? QUESTION_SCREENS[step] ?? slots.permission(props) ?? null;
}

function useSignOut(onSignOut: () => Promise<void>) {
  const running = useRef(false);
  return () => {
    // A second press while one runs does nothing.
    if (running.current) return;
    running.current = true;
    onSignOut()
      .catch((error: unknown) => console.error('[ONBOARDING] Sign out failed:', error))
      .finally(() => {
        running.current = false;
      });
  };
}

function SignedInNote({ email, onSignOut }: { email: string; onSignOut: () => void }) {
  return (
    <span className="ob-signed-in">
      Signed in as <strong>{email}</strong> <span aria-hidden="true">·</span>{' '}
      <button type="button" className="ob-link" onClick={onSignOut}>Use another account</button>
    </span>
  );
}

export function OnboardingFlow(props: OnboardingFlowProps) {
  return (
    <div className="startup-slot" data-slot="onboarding">
      <JourneyRoot {...props} />
    </div>
  );
}

function JourneyRoot({ platform, email, onComplete, onSignOut }: OnboardingFlowProps) {
  const { adapter, stopPractice, assertOwner } = useJourneyAdapter(platform, (summary: CompletionSummary) =>
    onComplete({ ...summary, answers: { ...summary.answers } }),
  );
  const { state, journey } = useOnboardingJourney(adapter, platform);
  const practice = usePracticeSession({ state, journey, adapter, assertOwner, stopPractice });
  const user = useUser();
  const { currentUser } = user;
  const tracking = useOptionalTimeTracking();
  const live = useRef({ user, tracking });
  live.current = { user, tracking };
  const loadDay = useCallback(
    () =>
      loadRecapDay({
        stopPractice: () => stopPractice.current(),
        assertOwner,
        getTimeEntriesRange,
        getAppEntriesRange,
        getAppIconsDir,
        projects: () => live.current.tracking?.projects ?? [],
        profile: () => live.current.user.currentUser,
        assetPrefix: () => (isDesktopHost() ? fileAddressPrefix() : null),
      }),
    [stopPractice, assertOwner],
  );
  useEffect(() => () => journey.dispose(), [journey]);
  return (
    <JourneyFrame
      state={state}
      journey={journey}
      platform={platform}
      email={email}
      onSignOut={onSignOut}
      timeFormat={currentUser?.time_format === '24h' ? '24h' : '12h'}
      practice={practice}
      loadRecapDay={loadDay}
    />
  );
}

/** Tells the main window while a step with a stage shows, so it can make room for it. */
function StageRoom({ shown }: { shown: boolean }) {
  useEffect(() => {
    setJourneyStageShown(shown);
  }, [shown]);
  useEffect(() => () => setJourneyStageShown(false), []);
  return null;
}

/** The controller's operations a frame drives. */
export type JourneyControls = Pick<OnboardingJourney, 'load' | 'update' | 'next' | 'skip' | 'back' | 'jump' | 'checkpoint'>;

export interface JourneyFrameProps {
  state: JourneyState;
  journey: JourneyControls;
  platform: PlatformKind;
  email: string;
  onSignOut: () => Promise<void>;
  timeFormat: '12h' | '24h';
  slots?: JourneySlots;
  /** The lessons' practice session, owned by the root. */
  practice?: PracticeSession | null;
  /** The recap's day reader, owned by the root. */
  loadRecapDay?: (() => Promise<OnboardingDay>) | null;
}

/** The screen for the controller's phase: nothing yet, the load failure, or the current step. */
export function JourneyFrame({ state, journey, platform, email, onSignOut, timeFormat, slots, practice = null, loadRecapDay: recapDay = null }: JourneyFrameProps) {
  const narrow = useNarrowWindow();
  const signOut = useSignOut(onSignOut);
  const chrome = chromeKindFor(platform);
  // Kept for the life of the screen for the steps later work fills.
  const [memory] = useState<JourneyMemory>(() => ({ captureStatus: 'unknown', switchVisits: null, practice, loadRecapDay: recapDay }));
  memory.practice = practice;
  memory.loadRecapDay = recapDay;

  if (state.phase === 'finished') return null;

  if (state.phase === 'failed') {
    return (
      <JourneyScreen
        layout="center"
        phase={0}
        screen="load-failed"
        chrome={chrome}
        className="ob-journey"
        title={<>Your setup didn’t <em>open.</em></>}
        subtitle="Check your connection, then try again."
        body={
          <div className="ob-journey__failed">
            <Button onClick={() => void journey.load()}>Try again</Button>
            <Button variant="ghost" onClick={signOut}>Use another account</Button>
          </div>
        }
      />
    );
  }

  const snapshot = state.snapshot;
  if (state.phase === 'loading' || snapshot === null) {
    return <div className={`ob-screen ob-journey ob-chrome--${chrome} is-loading`} data-screen-id="journey-loading" aria-busy="true" />;
  }

  const { step, answers } = snapshot;
  const props: StepScreenProps = {
    step,
    answers,
    platform,
    update: (patch) => journey.update(patch),
    jump: (target) => void journey.jump(target),
    checkpoint: () => void journey.checkpoint(),
    next: () => void journey.next(),
    error: state.error,
    errorFix: state.errorFix,
    timeFormat,
    narrow,
    memory,
  };
  const screen = screenFor(step, props, slots);
  const view = journeyStepView(step, answers, platform);
  const stageShown = Boolean(screen?.Stage);
  let footerNote: ReactNode | undefined;
  if (!view.hasBack && email.trim() !== '') footerNote = <SignedInNote email={email} onSignOut={signOut} />;

  return (
    <div className={['ob-journey', narrow ? 'is-narrow' : ''].filter(Boolean).join(' ')} data-journey-step={step}>
      <StageRoom shown={stageShown} />
      <JourneyStepFrame
        step={step}
        answers={answers}
        platform={platform}
        chrome={chrome}
        body={screen ? <screen.Body {...props} /> : null}
        stage={screen?.Stage ? <screen.Stage {...props} /> : undefined}
        error={state.error}
        errorTarget={state.error ? errorTargetFor(step, answers, state.error) : null}
        busy={state.busy}
        onNext={() => void journey.next()}
        onBack={() => void journey.back()}
        onSkip={() => void journey.skip()}
        footerNote={footerNote}
      />
    </div>
  );
}

export default OnboardingFlow;
