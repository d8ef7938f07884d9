// The lesson renderer of the journey's slots: the `timer`, `switch` and `widget` steps' lessons on
// the practice session the root keeps.
import type { StepScreen, StepScreenProps } from '../flow/stepScreen';
import { LESSON_STEPS } from '../model/steps';
import { useOptionalTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { SwitchLesson } from './switch/SwitchLesson';
import { TimerLesson } from './timer/TimerLesson';
import { WidgetLesson } from './widget/WidgetLesson';

function LessonStage(props: StepScreenProps) {
  const tracking = useOptionalTimeTracking();
  const practice = props.memory.practice;
  // Without a tracking context (a screen mounted on its own) there is nothing to practise on.
  if (!tracking || !practice) return null;
  if (props.step === 'switch') return <SwitchLesson answers={props.answers} practice={practice} memory={props.memory} />;
  if (props.step === 'widget') return <WidgetLesson answers={props.answers} platform={props.platform} update={props.update} checkpoint={props.checkpoint} practice={practice} />;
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

const lessonScreenOf: StepScreen = { Body: () => null, Stage: LessonStage };

export function lessonScreen(props: StepScreenProps): StepScreen | null {
  return LESSON_STEPS.includes(props.step) ? lessonScreenOf : null;
}
