// The lesson renderer of the journey's slots: the `timer` step's lesson on the practice session the
// root keeps. The switch and widget lessons join it here.
import type { StepScreen, StepScreenProps } from '../flow/stepScreen';
import { useOptionalTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { TimerLesson } from './timer/TimerLesson';

function TimerStage(props: StepScreenProps) {
  const tracking = useOptionalTimeTracking();
  const practice = props.memory.practice;
  // Without a tracking context (a screen mounted on its own) there is nothing to practise on.
  if (!tracking || !practice) return null;
  return (
    <TimerLesson
      answers={props.answers}
      platform={props.platform}
      update={props.update}
      checkpoint={props.checkpoint}
      next={props.next}
      practice={practice}
    />
  );
}

const timerScreen: StepScreen = { Body: () => null, Stage: TimerStage };

export function lessonScreen(props: StepScreenProps): StepScreen | null {
  return props.step === 'timer' ? timerScreen : null;
}
