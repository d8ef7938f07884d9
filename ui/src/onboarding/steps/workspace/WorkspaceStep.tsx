// The workspace's name, for the person or for their company.
import { TextInput } from '../../OnboardingKit';
import { cutText } from '../../model/text';
import { FIELD_IDS, type StepScreen } from '../../flow/stepScreen';
import { WorkspaceTree } from '../../stages/WorkspaceTree';

const MAX_WORKSPACE_NAME = 60;

export const workspaceStep: StepScreen = {
  Body: ({ answers, update, error }) => (
    <TextInput
      id={FIELD_IDS.workspaceName}
      label="Workspace name"
      autoComplete="organization"
      spellCheck={false}
      maxLength={MAX_WORKSPACE_NAME}
      invalid={Boolean(error)}
      value={answers.workspaceName}
      onChange={(event) => update({ workspaceName: cutText(event.target.value, MAX_WORKSPACE_NAME) })}
    />
  ),
  Stage: ({ answers, step }) => <WorkspaceTree answers={answers} focus={step === 'project' ? 'project' : 'workspace'} />,
};
