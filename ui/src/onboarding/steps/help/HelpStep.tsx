// What the person would like help with: any number of intents.
import { ChipGroup } from '../../kit/controls';
import { INTENT_CHOICES, type IntentId } from '../../model/choices';
import { toggled } from '../../flow/toggled';
import type { StepScreen } from '../../flow/stepScreen';
import { IntentSquares } from '../../stages/IntentSquares';

export const helpStep: StepScreen = {
  Body: ({ answers, update }) => (
    <ChipGroup
      variant="list"
      label="What you would like help with"
      choices={INTENT_CHOICES}
      soon={['planning']}
      value={answers.intents}
      onChange={(id) => update((current) => ({ ...current, intents: toggled(current.intents, id as IntentId) }))}
    />
  ),
  Stage: ({ answers }) => <IntentSquares intents={answers.intents} />,
};
