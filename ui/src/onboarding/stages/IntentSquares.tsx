// One square per intent; the chosen ones come forward.
import { Icon } from '../../components/Icon';
import { IconTile, type Tone } from '../kit/controls';
import { Caption, SceneStage } from '../kit/illustrations';
import { INTENT_CHOICES, type IntentId } from '../model/choices';

export const INTENT_SQUARES: Record<IntentId, { icon: string; tone: Tone; line: string }> = {
  time: { icon: 'clock', tone: 'info', line: 'Every app and hour, on one timeline.' },
  focus: { icon: 'target', tone: 'good', line: 'Focus sessions, and breaks that remind you.' },
  billing: { icon: 'briefcase', tone: 'warn', line: 'Hours and earnings per client.' },
  planning: { icon: 'calendar', tone: 'accent', line: 'Your plan beside the time it took.' },
};
/** Four squares sit in slots 0, 2, 3 and 4 of a five-slot arrangement. */
const SLOTS = [0, 2, 3, 4];

export function intentCaption(intents: readonly IntentId[]): string {
  return intents.length > 0 ? 'What Zendaro will do for you.' : 'Pick on the left. Your picks come forward.';
}

export function IntentSquares({ intents }: { intents: readonly IntentId[] }) {
  return (
    <SceneStage scene="help" className="ob-stage">
      <div className="ob-stage__column">
        <div className="ob-squares">
          {INTENT_CHOICES.map((choice, index) => {
            const square = INTENT_SQUARES[choice.id];
            const chosen = intents.includes(choice.id);
            return (
              <div key={choice.id} className={['ob-square', `is-slot-${SLOTS[index]}`, chosen ? 'is-chosen' : ''].filter(Boolean).join(' ')}>
                <div className="ob-square__top">
                  <IconTile icon={square.icon} tone={square.tone} size={15} />
                  {choice.id === 'planning' ? <span className="ob-soon">Soon</span> : chosen ? <Icon name="check" size={15} /> : null}
                </div>
                <strong>{choice.label}</strong>
                <span>{square.line}</span>
              </div>
            );
          })}
        </div>
        <Caption>{intentCaption(intents)}</Caption>
      </div>
    </SceneStage>
  );
}
