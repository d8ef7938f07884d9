// What gets in the way of a good workday: any number.
import { ChipGroup } from '../../kit/controls';
import { FRUSTRATION_CHOICES, type FrustrationId } from '../../model/choices';
import { toggled } from '../../flow/toggled';
import type { StepScreen } from '../../flow/stepScreen';
import { CandleNotes } from '../../stages/CandleNotes';

export const frustrationsStep: StepScreen = {
  Body: ({ answers, update }) => (
    <ChipGroup
      variant="list"
      label="What gets in the way of a good workday"
      choices={FRUSTRATION_CHOICES}
      value={answers.frustrations}
      onChange={(id) => update((current) => ({ ...current, frustrations: toggled(current.frustrations, id as FrustrationId) }))}
    />
  ),
  Stage: ({ answers }) => <CandleNotes frustrations={answers.frustrations} />,
};
