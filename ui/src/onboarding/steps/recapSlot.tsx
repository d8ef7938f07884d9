// The recap and savings renderer of the journey's slots.
import type { StepScreen, StepScreenProps } from '../flow/stepScreen';
import { RecapStep } from './recap/RecapStep';
import { SavingsStep } from './savings/SavingsStep';

const recapStep: StepScreen = {
  Body: ({ answers, jump, memory }) => <RecapStep answers={answers} jump={jump} loadDay={memory.loadRecapDay ?? null} />,
};
const savingsStep: StepScreen = { Body: ({ answers, update }) => <SavingsStep answers={answers} update={update} /> };

export function recapScreen({ step }: StepScreenProps): StepScreen | null {
  if (step === 'recap') return recapStep;
  if (step === 'savings') return savingsStep;
  return null;
}
