// The first project: its name, client, colour and billing with the rate beside the chosen method.
import { useRef, type KeyboardEvent } from 'react';
import { Icon } from '../../../components/Icon';
import { TextInput } from '../../OnboardingKit';
import { ChoiceCard } from '../../kit/controls';
import { radioKeys } from '../../kit/radioKeys';
import { BILLING_CHOICES, PROJECT_PALETTE, type BillingId } from '../../model/choices';
import { effectiveBilling } from '../../model/derived';
import { cutText } from '../../model/text';
import { FIELD_IDS, RATE_MESSAGES, type StepScreen, type StepScreenProps } from '../../flow/stepScreen';
import { currencySymbol } from '../../stages/stageTexts';
import { WorkspaceTree } from '../../stages/WorkspaceTree';

const MAX_PROJECT_TEXT = 80;
const MAX_RATE_TEXT = 12;
const PICKER_FALLBACK = '#51d982';
const HEX = /^#[0-9a-f]{6}$/i;

const sameColour = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** Where the colour picker starts: the current colour in lower case, or the fallback. */
export function pickerStart(color: string): string {
  return HEX.test(color) ? color.toLowerCase() : PICKER_FALLBACK;
}

function ColourRow({ answers, update }: Pick<StepScreenProps, 'answers' | 'update'>) {
  const onPalette = PROJECT_PALETTE.some((colour) => sameColour(colour, answers.color));
  const selected = PROJECT_PALETTE.findIndex((colour) => sameColour(colour, answers.color));
  const keys = radioKeys(selected, PROJECT_PALETTE.length, (next) => update({ color: PROJECT_PALETTE[next] }));
  return (
    <div className="ob-journey__row">
      <h2 className="ob-journey__row-label" id="journey-colour-label">Color</h2>
      <div className="ob-swatches">
        <div role="radiogroup" aria-labelledby="journey-colour-label" className="ob-swatches__palette">
          {PROJECT_PALETTE.map((colour, index) => (
            <button
              key={colour}
              type="button"
              role="radio"
              aria-checked={index === selected}
              aria-label={`Use ${colour}`}
              tabIndex={index === (selected >= 0 ? selected : 0) ? 0 : -1}
              className={['ob-swatch', index === selected ? 'is-selected' : ''].filter(Boolean).join(' ')}
              style={{ background: colour }}
              onClick={() => update({ color: colour })}
              onKeyDown={keys}
            />
          ))}
        </div>
        <label
          className={['ob-swatch', 'ob-swatch--any', onPalette ? '' : 'is-selected'].filter(Boolean).join(' ')}
          title="Any colour"
          style={onPalette ? undefined : { background: answers.color }}
        >
          {onPalette ? <Icon name="plus" size={14} /> : null}
          <input
            id={FIELD_IDS.colour}
            type="color"
            className="ob-swatch__picker"
            aria-label="Choose any colour"
            value={pickerStart(answers.color)}
            onChange={(event) => update({ color: event.target.value })}
          />
        </label>
      </div>
    </div>
  );
}

function BillingRow({ answers, update, error }: Pick<StepScreenProps, 'answers' | 'update' | 'error'>) {
  const billing = effectiveBilling(answers);
  const selected = BILLING_CHOICES.findIndex((choice) => choice.id === billing);
  const focusRate = useRef(false);
  const symbol = currencySymbol(answers.currency);

  const choose = (id: BillingId, moveFocus: boolean) => {
    if (id === billing) return;
    focusRate.current = moveFocus && id !== 'none';
    update((current) => ({ ...current, billing: id, rate: id === 'none' ? '' : current.rate }));
  };
  const arrows = radioKeys(selected, BILLING_CHOICES.length, (next) => choose(BILLING_CHOICES[next].id, false));
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    arrows(event);
  };
  const rateRef = (input: HTMLInputElement | null) => {
    if (input && focusRate.current) {
      focusRate.current = false;
      input.focus();
    }
  };

  return (
    <div className="ob-journey__row">
      <h2 className="ob-journey__row-label" id="journey-billing-label">Billing</h2>
      <div role="radiogroup" aria-labelledby="journey-billing-label" className="ob-cards ob-billing">
        {BILLING_CHOICES.map((choice, index) => {
          const on = index === selected;
          return (
            <div key={choice.id} className={['ob-billing__option', on && choice.id !== 'none' ? 'has-rate' : ''].filter(Boolean).join(' ')}>
              <ChoiceCard
                selected={on}
                title={choice.title}
                note={on ? undefined : choice.hint}
                tabIndex={index === (selected >= 0 ? selected : 0) ? 0 : -1}
                onSelect={() => choose(choice.id, true)}
                onKeyDown={onKeyDown}
              />
              {on && choice.id !== 'none' ? (
                <span className={['ob-rate', error && RATE_MESSAGES.includes(error) ? 'is-invalid' : ''].filter(Boolean).join(' ')}>
                  <span className="ob-rate__symbol" aria-hidden="true">{symbol}</span>
                  <input
                    ref={rateRef}
                    id={FIELD_IDS.rate}
                    className="input ob-rate__input"
                    type="number"
                    min={0}
                    step="any"
                    inputMode="decimal"
                    placeholder="0"
                    aria-label={`${choice.id === 'hourly' ? 'Hourly rate, ' : 'Project price, '}${answers.currency}`}
                    aria-invalid={error && RATE_MESSAGES.includes(error) ? true : undefined}
                    value={answers.rate}
                    onChange={(event) => update({ rate: cutText(event.target.value, MAX_RATE_TEXT) })}
                  />
                  <span className="ob-rate__unit">{choice.id === 'hourly' ? 'an hour' : 'in total'}</span>
                </span>
              ) : null}
            </div>
          );
        })}
      </div>
    </div>
  );
}

function ProjectBody({ answers, update, error }: StepScreenProps) {
  const nameInvalid = error !== null && !RATE_MESSAGES.includes(error);
  return (
    <div className="ob-journey__rows">
      <TextInput
        id={FIELD_IDS.projectName}
        label="Project name"
        placeholder="Client website redesign"
        maxLength={MAX_PROJECT_TEXT}
        invalid={nameInvalid}
        value={answers.project}
        onChange={(event) => update({ project: cutText(event.target.value, MAX_PROJECT_TEXT) })}
      />
      <TextInput
        id={FIELD_IDS.client}
        label="Client (optional)"
        placeholder="Leave empty for your own work"
        maxLength={MAX_PROJECT_TEXT}
        value={answers.client}
        onChange={(event) => update({ client: cutText(event.target.value, MAX_PROJECT_TEXT) })}
      />
      <ColourRow answers={answers} update={update} />
      <BillingRow answers={answers} update={update} error={error} />
    </div>
  );
}

export const projectStep: StepScreen = {
  Body: ProjectBody,
  Stage: ({ answers }) => <WorkspaceTree answers={answers} focus="project" />,
};
