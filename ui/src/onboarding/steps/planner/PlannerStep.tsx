// What the person plans in; asked only when they want help planning.
import { ChipGroup } from '../../kit/controls';
import { PLANNER_CHOICES, type PlannerId } from '../../model/choices';
import type { StepScreen } from '../../flow/stepScreen';
import { PlanPreview } from '../../stages/PlanPreview';

export const plannerStep: StepScreen = {
  Body: ({ answers, update }) => (
    <ChipGroup label="What you plan in" choices={PLANNER_CHOICES} value={answers.planner} onChange={(id) => update({ planner: id as PlannerId })} />
  ),
  Stage: ({ answers }) => <PlanPreview planner={answers.planner} />,
};
