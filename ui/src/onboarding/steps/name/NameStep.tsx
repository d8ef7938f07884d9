// The first name, when the account did not give one.
import { TextInput } from '../../OnboardingKit';
import { FeatureShowcase } from '../../kit/FeatureShowcase';
import { MAX_FIRST_NAME } from '../../model/names';
import { cutText } from '../../model/text';
import { FIELD_IDS, type StepScreen } from '../../flow/stepScreen';

export const nameStep: StepScreen = {
  Body: ({ answers, update, error }) => (
    <TextInput
      id={FIELD_IDS.firstName}
      label="First name"
      placeholder="Your first name"
      autoComplete="given-name"
      autoCapitalize="words"
      spellCheck={false}
      maxLength={MAX_FIRST_NAME}
      required
      data-autofocus
      invalid={Boolean(error)}
      value={answers.firstName}
      onChange={(event) => update({ firstName: cutText(event.target.value, MAX_FIRST_NAME) })}
    />
  ),
  Stage: () => <FeatureShowcase />,
};
