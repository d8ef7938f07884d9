// The `savings` step: the time that slips away on a working day, and what an hour is worth, turned
// into a week's hours and a year's worth. Continuing from here finishes the journey.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { NumberDisplay, SliderField } from '../../kit/NumberDisplay';
import { radioKeys } from '../../kit/radioKeys';
import { DAY_CHOICES, worthPresetsFor } from '../../model/choices';
import { dailyGoalHours } from '../../model/derived';
import { SLIPPING_MAX, SLIPPING_STEP } from '../../model/answers';
import { currencySymbol } from '../../stages/stageTexts';
import type { StepScreenProps } from '../../flow/stepScreen';
import { currencyText, dayBarShare, filterWorthText, savingsFigures, slippingFrom, weeklyHoursText, worthFromText } from './savingsFigures';
import './savings.css';

export const SAVINGS_TEXTS = {
  weekCaption: 'a week you could win back',
  yearCaption: (worth: string) => `a year, at ${worth} an hour`,
  note: (days: number) => `The amber is the time that slips away. Your estimate, from your ${days}-day week, not a promise.`,
  slider: 'Time that slips away each day',
  worthLabel: 'An hour of your time',
  other: 'Other',
  otherField: 'Your own hourly value',
} as const;

export const OTHER_FIELD_ID = 'journey-worth-other';

function useOpened(): boolean {
  const [opened, setOpened] = useState(false);
  useEffect(() => {
    const frame = window.requestAnimationFrame(() => setOpened(true));
    return () => window.cancelAnimationFrame(frame);
  }, []);
  return opened;
}

function WorthRow({ answers, update }: Pick<StepScreenProps, 'answers' | 'update'>) {
  const presets = worthPresetsFor(answers.currency);
  const [otherOpen, setOtherOpen] = useState(() => !presets.includes(answers.worth));
  const [otherText, setOtherText] = useState(() => (answers.worth > 0 ? String(answers.worth) : ''));
  const field = useRef<HTMLInputElement | null>(null);
  useEffect(() => {
    if (otherOpen) field.current?.focus();
  }, [otherOpen]);

  const choices = [...presets.map(String), 'other'];
  const selected = otherOpen ? choices.length - 1 : presets.indexOf(answers.worth);
  const choose = (index: number) => {
    if (index === choices.length - 1) {
      setOtherText(answers.worth > 0 ? String(answers.worth) : '');
      setOtherOpen(true);
      return;
    }
    setOtherOpen(false);
    update({ worth: presets[index], worthSet: true });
  };
  const keys = radioKeys(selected, choices.length, choose);
  const tabStop = selected >= 0 ? selected : 0;

  return (
    <div className="ob-savings__worth">
      <span className="ob-savings__label" id="journey-worth-label">{SAVINGS_TEXTS.worthLabel}</span>
      <div role="radiogroup" aria-labelledby="journey-worth-label" className="ob-savings__presets">
        {presets.map((amount, index) => (
          <button
            key={amount}
            type="button"
            role="radio"
            aria-checked={index === selected}
            tabIndex={index === tabStop ? 0 : -1}
            className={['ob-savings__preset', index === selected ? 'is-selected' : ''].filter(Boolean).join(' ')}
            onClick={() => choose(index)}
            onKeyDown={keys}
          >
            {currencyText(amount, answers.currency)}
          </button>
        ))}
        {otherOpen ? (
          <label className="ob-savings__other is-selected">
            <span className="ob-savings__symbol" aria-hidden="true">{currencySymbol(answers.currency)}</span>
            <input
              ref={field}
              id={OTHER_FIELD_ID}
              type="text"
              inputMode="decimal"
              placeholder="0"
              aria-label={SAVINGS_TEXTS.otherField}
              value={otherText}
              onChange={(event) => {
                const text = filterWorthText(event.target.value);
                setOtherText(text);
                update({ worth: worthFromText(text), worthSet: true });
              }}
            />
          </label>
        ) : (
          <button
            type="button"
            role="radio"
            aria-checked={false}
            tabIndex={selected < 0 ? 0 : -1}
            className="ob-savings__preset"
            onClick={() => choose(choices.length - 1)}
            onKeyDown={keys}
          >
            {SAVINGS_TEXTS.other}
          </button>
        )}
      </div>
    </div>
  );
}

export function SavingsStep({ answers, update }: Pick<StepScreenProps, 'answers' | 'update'>) {
  const opened = useOpened();
  const { weeklyHours, yearlyWorth } = savingsFigures(answers);
  const workingDays = DAY_CHOICES.filter((day) => answers.days.includes(day.id));
  const share = dayBarShare(answers.slipping, dailyGoalHours(answers));
  const worthText = currencyText(answers.worth, answers.currency, true);
  return (
    <div className="ob-savings">
      <div className="ob-savings__heroes">
        <div className="ob-savings__hero" data-savings="week">
          <NumberDisplay value={opened ? weeklyHours : 0} unit="h" size="lg" format={weeklyHoursText} />
          <span className="ob-savings__caption">{SAVINGS_TEXTS.weekCaption}</span>
        </div>
        <div className="ob-savings__hero" data-savings="year">
          <NumberDisplay value={opened ? yearlyWorth : 0} size="lg" format={(value) => currencyText(value, answers.currency)} />
          <span className="ob-savings__caption">{SAVINGS_TEXTS.yearCaption(worthText)}</span>
        </div>
      </div>
      <div className="ob-savings__week" aria-hidden="true">
        {workingDays.map((day) => (
          <div key={day.id} className="ob-savings__day">
            <span className="ob-savings__bar">
              <span className="ob-savings__fill" style={{ '--ob-savings-fill': opened ? share : 0 } as CSSProperties} />
            </span>
            <span className="ob-savings__letters">{day.label.slice(0, 2)}</span>
          </div>
        ))}
      </div>
      <p className="ob-savings__note">{SAVINGS_TEXTS.note(workingDays.length)}</p>
      <SliderField
        id="journey-slipping"
        label={SAVINGS_TEXTS.slider}
        min={0}
        max={SLIPPING_MAX}
        step={SLIPPING_STEP}
        value={answers.slipping}
        unit="min"
        format={(value) => String(Math.round(value))}
        onChange={(value) => update({ slipping: slippingFrom(value) })}
      />
      <WorthRow answers={answers} update={update} />
    </div>
  );
}
