// The journey's form controls: icon tiles, toggle chips, radio cards and the labelled check box.
import './kit.css';
import type { KeyboardEvent, ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import type { ChoiceTone } from '../model/choices';
import { BrandLogo, hasBrandLogo } from './BrandLogo';
import { checkboxIdFor } from './ids';
import { radioKeys } from './radioKeys';

export type Tone = ChoiceTone;

export function IconTile({ icon, tone = 'muted', size = 15 }: { icon: string; tone?: Tone; size?: number }) {
  return (
    <span className={`ob-tile ob-tone--${tone}`} style={{ width: size + 15, height: size + 15 }} aria-hidden="true">
      <Icon name={icon} size={size} />
    </span>
  );
}

const Soon = () => <span className="ob-soon">Soon</span>;

export interface ChoiceChipProps {
  selected: boolean;
  onClick: () => void;
  label: string;
  brand?: string;
  icon?: string;
  tone?: Tone;
  soon?: boolean;
  disabled?: boolean;
}

export function ChoiceChip({ selected, onClick, label, brand, icon, tone, soon, disabled }: ChoiceChipProps) {
  let mark: ReactNode = null;
  if (brand && hasBrandLogo(brand)) mark = <BrandLogo id={brand} />;
  else if (icon && tone) mark = <IconTile icon={icon} tone={tone} size={14} />;
  else if (icon) mark = <Icon name={icon} size={21} />;
  return (
    <button
      type="button"
      className={['ob-button', 'ob-button--ghost', 'ob-chip', selected ? 'is-selected' : ''].filter(Boolean).join(' ')}
      aria-pressed={selected}
      onClick={onClick}
      disabled={disabled}
    >
      {mark ? <span className="ob-chip__mark">{mark}</span> : null}
      <span className="ob-chip__label">{label}</span>
      {soon ? <Soon /> : null}
      {selected ? <Icon name="check" size={15} className="ob-chip__check" /> : null}
    </button>
  );
}

export interface ChipChoice {
  id: string;
  label: string;
  icon?: string;
  tone?: Tone;
}

export interface ChipGroupProps {
  choices: readonly ChipChoice[];
  value: string | readonly string[] | null;
  onChange: (id: string) => void;
  label: string;
  soon?: readonly string[];
  variant?: 'brands' | 'list';
}

export function ChipGroup({ choices, value, onChange, label, soon = [], variant = 'brands' }: ChipGroupProps) {
  const isSelected = (id: string) => (Array.isArray(value) ? value.includes(id) : value === id);
  return (
    <div role="group" aria-label={label} className={`ob-chips ob-chips--${variant}`}>
      {choices.map((choice) => (
        <ChoiceChip
          key={choice.id}
          selected={isSelected(choice.id)}
          onClick={() => onChange(choice.id)}
          label={choice.label}
          brand={variant === 'brands' && !choice.icon ? choice.id : undefined}
          icon={choice.icon}
          tone={variant === 'brands' ? choice.tone ?? 'muted' : undefined}
          soon={soon.includes(choice.id)}
        />
      ))}
    </div>
  );
}

export interface ChoiceCardProps {
  selected: boolean;
  onSelect: () => void;
  title: string;
  note?: string;
  icon?: string;
  tone?: Tone;
  soon?: boolean;
  tabIndex?: number;
  onKeyDown?: (event: KeyboardEvent<HTMLButtonElement>) => void;
  id?: string;
}

export function ChoiceCard({ selected, onSelect, title, note, icon, tone = 'muted', soon, tabIndex, onKeyDown, id }: ChoiceCardProps) {
  return (
    <button
      id={id}
      type="button"
      role="radio"
      aria-checked={selected}
      className={['ob-card', selected ? 'is-selected' : ''].filter(Boolean).join(' ')}
      onClick={onSelect}
      tabIndex={tabIndex}
      onKeyDown={onKeyDown}
    >
      {icon ? <IconTile icon={icon} tone={tone} size={16} /> : null}
      <span className="ob-card__text">
        <span className="ob-card__title">{title}{soon ? <> <Soon /></> : null}</span>
        {note ? <span className="ob-card__note">{note}</span> : null}
      </span>
      <span className="ob-card__dot" aria-hidden="true" />
    </button>
  );
}

export interface ChoiceOption {
  id: string;
  title: string;
  note?: string;
  icon?: string;
  tone?: Tone;
  soon?: boolean;
}

export interface ChoiceGroupProps {
  label: string;
  options: readonly ChoiceOption[];
  value: string | null;
  onChange: (id: string) => void;
  className?: string;
  /** Element ids of the cards, so a message can move the focus to one. */
  idFor?: (id: string) => string;
}

export function ChoiceGroup({ label, options, value, onChange, className, idFor }: ChoiceGroupProps) {
  const selected = options.findIndex((option) => option.id === value);
  const tabStop = selected >= 0 ? selected : 0;
  const keys = radioKeys(selected, options.length, (next) => onChange(options[next].id));
  return (
    <div role="radiogroup" aria-label={label} className={['ob-cards', className ?? ''].filter(Boolean).join(' ')}>
      {options.map((option, index) => (
        <ChoiceCard
          key={option.id}
          id={idFor?.(option.id)}
          selected={index === selected}
          onSelect={() => onChange(option.id)}
          title={option.title}
          note={option.note}
          icon={option.icon}
          tone={option.tone}
          soon={option.soon}
          tabIndex={index === tabStop ? 0 : -1}
          onKeyDown={keys}
        />
      ))}
    </div>
  );
}

export interface CheckboxProps {
  label: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  className?: string;
  id?: string;
  describedBy?: string;
}

export function Checkbox({ label, checked, onChange, disabled, className, id, describedBy }: CheckboxProps) {
  const boxId = id ?? checkboxIdFor(typeof label === 'string' ? label : 'box');
  return (
    <label className={['ob-checkbox', checked ? 'is-checked' : '', disabled ? 'is-disabled' : '', className ?? ''].filter(Boolean).join(' ')} htmlFor={boxId}>
      <input
        id={boxId}
        type="checkbox"
        className="ob-checkbox__input"
        checked={checked}
        disabled={disabled}
        aria-describedby={describedBy}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="ob-checkbox__box" aria-hidden="true">
        {checked ? <Icon name="check" size={14} strokeWidth={2.4} /> : null}
      </span>
      <span className="ob-checkbox__label">{label}</span>
    </label>
  );
}
