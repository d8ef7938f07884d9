// The role and the way of working: one of each.
import { ChipGroup } from '../../kit/controls';
import { ROLES, WORK_STYLES, type Role, type WorkStyle } from '../../model/choices';
import type { StepScreen } from '../../flow/stepScreen';
import { WorkspacePreview } from '../../stages/WorkspacePreview';

const pills = (texts: readonly string[]) => texts.map((text) => ({ id: text, label: text }));

export const workStep: StepScreen = {
  Body: ({ answers, update }) => (
    <div className="ob-journey__rows">
      <div className="ob-journey__row">
        <h2 className="ob-journey__row-label">What do you do?</h2>
        <ChipGroup variant="list" label="What do you do?" choices={pills(ROLES)} value={answers.role} onChange={(id) => update({ role: id as Role })} />
      </div>
      <div className="ob-journey__row">
        <h2 className="ob-journey__row-label">And how do you work?</h2>
        <ChipGroup variant="list" label="And how do you work?" choices={pills(WORK_STYLES)} value={answers.style} onChange={(id) => update({ style: id as WorkStyle })} />
      </div>
    </div>
  ),
  Stage: ({ answers }) => <WorkspacePreview role={answers.role} style={answers.style} />,
};
