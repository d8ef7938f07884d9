import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from '../../model/answers';
import type { StepScreenProps } from '../../flow/stepScreen';
import { SavingsStep } from './SavingsStep';

function renderSavings(patch: Partial<JourneyAnswers>) {
  const seen: { answers: JourneyAnswers } = { answers: { ...defaultAnswers('Ada', 'USD'), ...patch } };
  function Host() {
    const [answers, setAnswers] = useState<JourneyAnswers>(seen.answers);
    seen.answers = answers;
    const update: StepScreenProps['update'] = (change) => setAnswers((before) => (typeof change === 'function' ? change(before) : { ...before, ...change }));
    return <SavingsStep answers={answers} update={update} />;
  }
  render(<Host />);
  return seen;
}

describe('SavingsStep', () => {
  it('opens "Other" as a field holding a worth that is no preset', () => {
    renderSavings({ worth: 42 });
    const field = screen.getByRole('textbox', { name: 'Your own hourly value' });
    expect(field).toHaveProperty('value', '42');
    expect(document.activeElement).toBe(field);
    expect(screen.queryByRole('radio', { name: 'Other' })).toBeNull();
  });

  it('filters what is typed into "Other" and sets the worth from it', () => {
    const seen = renderSavings({ worth: 30 });
    fireEvent.click(screen.getByRole('radio', { name: 'Other' }));
    const field = screen.getByRole('textbox', { name: 'Your own hourly value' });
    expect(field).toHaveProperty('value', '30');
    fireEvent.change(field, { target: { value: '12.345' } });
    expect(field).toHaveProperty('value', '12.34');
    expect(seen.answers).toMatchObject({ worth: 12.34, worthSet: true });
    fireEvent.change(field, { target: { value: '0' } });
    expect(seen.answers).toMatchObject({ worth: 0, worthSet: true });
  });

  it('sets a preset and rounds the slider to its steps', () => {
    const seen = renderSavings({ worth: 30, worthSet: false });
    expect(screen.getByRole('radio', { name: '$30' })).toHaveProperty('ariaChecked', 'true');
    fireEvent.click(screen.getByRole('radio', { name: '$50' }));
    expect(seen.answers).toMatchObject({ worth: 50, worthSet: true });
    fireEvent.change(screen.getByRole('slider', { name: 'Time that slips away each day' }), { target: { value: '90' } });
    expect(seen.answers.slipping).toBe(90);
  });

  it('names the working days and the week', () => {
    renderSavings({ days: ['monday', 'wednesday', 'friday'] });
    expect([...document.querySelectorAll('.ob-savings__letters')].map((node) => node.textContent)).toEqual(['Mo', 'We', 'Fr']);
    expect(screen.getByText('The amber is the time that slips away. Your estimate, from your 3-day week, not a promise.')).toBeTruthy();
    expect(screen.getByText('a year, at $30 an hour')).toBeTruthy();
  });
});
