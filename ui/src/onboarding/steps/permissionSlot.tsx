// The `mac` and `shortcut` bodies for the journey's permission slot: centred, without a stage.
import type { StepScreen, StepScreenProps } from '../flow/stepScreen';
import { ScreenCapturePrompt } from './mac/ScreenCapturePrompt';
import { ShortcutLesson } from './shortcut/ShortcutLesson';

const macStep: StepScreen = { Body: ({ memory }) => <ScreenCapturePrompt memory={memory} /> };
const shortcutStep: StepScreen = { Body: (props) => <ShortcutLesson {...props} /> };

export function permissionScreen({ step }: StepScreenProps): StepScreen | null {
  if (step === 'mac') return macStep;
  if (step === 'shortcut') return shortcutStep;
  return null;
}
