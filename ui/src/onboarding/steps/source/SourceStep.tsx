// Where the person found the app, and for a channel source which one.
import { TextInput } from '../../OnboardingKit';
import { ChipGroup } from '../../kit/controls';
import { CHANNEL_SOURCES, SOURCE_CHOICES, type SourceId } from '../../model/choices';
import { cutText } from '../../model/text';
import { FIELD_IDS, type StepScreen } from '../../flow/stepScreen';
import { SourceScene } from '../../stages/SourceScene';

const MAX_CHANNEL = 120;

export const sourceStep: StepScreen = {
  Body: ({ answers, update }) => (
    <>
      <ChipGroup
        label="Where you found Zendaro"
        choices={SOURCE_CHOICES}
        value={answers.source}
        onChange={(id) => update({ source: id as SourceId })}
      />
      {answers.source !== '' && CHANNEL_SOURCES.includes(answers.source) ? (
        <TextInput
          id={FIELD_IDS.channel}
          className="ob-journey__inline-field"
          label="Which channel?"
          placeholder="Optional: a name or a little detail"
          autoComplete="off"
          maxLength={MAX_CHANNEL}
          value={answers.channel}
          onChange={(event) => update({ channel: cutText(event.target.value, MAX_CHANNEL) })}
        />
      ) : null}
    </>
  ),
  Stage: ({ answers }) => <SourceScene source={answers.source} />,
};
