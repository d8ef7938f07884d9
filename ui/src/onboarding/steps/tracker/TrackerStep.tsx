// The tool the person tracks time with today, "Nothing yet", and what made them look elsewhere.
import { Icon } from '../../../components/Icon';
import { ChipGroup, IconTile } from '../../kit/controls';
import { REASONS, TRACKER_CHOICES, type Reason, type TrackerId } from '../../model/choices';
import type { StepScreen } from '../../flow/stepScreen';
import { VersusScene } from '../../stages/VersusScene';

const TOOLS = TRACKER_CHOICES.filter((choice) => choice.id !== 'nothing');

export const trackerStep: StepScreen = {
  Body: ({ answers, update }) => {
    const none = answers.tracker === 'nothing';
    return (
      <div className="ob-journey__rows">
        <ChipGroup
          label="The tool you track time with today"
          choices={TOOLS}
          value={answers.tracker}
          onChange={(id) => update({ tracker: id as TrackerId })}
        />
        <button
          type="button"
          className={['ob-button', 'ob-button--ghost', 'ob-journey__wide', none ? 'is-selected' : ''].filter(Boolean).join(' ')}
          aria-pressed={none}
          onClick={() => update({ tracker: 'nothing', reason: '' })}
        >
          <IconTile icon="clock" tone="muted" size={14} />
          <span className="ob-journey__wide-text">
            <span className="ob-journey__wide-title">Nothing yet</span>
            <span className="ob-journey__wide-line">Zendaro will be my first time tracker.</span>
          </span>
          {none ? <Icon name="check" size={15} className="ob-chip__check" /> : null}
        </button>
        {answers.tracker !== '' && !none ? (
          <div className="ob-journey__row">
            <h2 className="ob-journey__row-label">What made you look elsewhere?</h2>
            <ChipGroup
              variant="list"
              label="What made you look elsewhere?"
              choices={REASONS.map((reason) => ({ id: reason, label: reason }))}
              value={answers.reason}
              onChange={(id) => update({ reason: id as Reason })}
            />
          </div>
        ) : null}
      </div>
    );
  },
  Stage: ({ answers }) => <VersusScene tracker={answers.tracker} />,
};
