import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { defaultAnswers } from '../model/answers';
import { JourneyStepFrame } from './JourneyStepFrame';

const handlers = () => ({ onNext: vi.fn(), onBack: vi.fn(), onSkip: vi.fn() });

describe('JourneyStepFrame', () => {
  it('fills the screen from the step: title with its emphasis, next label, note, skip only when skippable', () => {
    render(<JourneyStepFrame step="frustrations" answers={defaultAnswers('Ana')} stage={<div data-testid="stage" />} chrome="none" {...handlers()} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Make a little space.');
    expect(screen.getByRole('button', { name: 'Skip for now' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Back' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Continue' })).toBeTruthy();
    expect(screen.getByTestId('stage')).toBeTruthy();
    expect(document.querySelector('[data-screen-id="frustrations"]')).not.toBeNull();
  });

  it('has no back on the first step it shows, and no skip on a required one', () => {
    render(<JourneyStepFrame step="source" answers={defaultAnswers('Ana')} chrome="none" {...handlers()} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Welcome, Ana.');
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Skip for now' })).toBeNull();
  });

  it('labels the privacy step\'s button and gives its footer note', () => {
    render(<JourneyStepFrame step="privacy" answers={defaultAnswers('Ana')} chrome="none" {...handlers()} />);
    expect(screen.getByRole('button', { name: 'Agree and continue' })).toBeTruthy();
    expect(screen.getByText('Make it yours. Change it later.')).toBeTruthy();
  });

  it('drops the stage on a centred step', () => {
    render(<JourneyStepFrame step="shortcut" answers={defaultAnswers('Ana')} stage={<div data-testid="stage" />} chrome="none" {...handlers()} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('One small shortcut.');
    expect(screen.queryByTestId('stage')).toBeNull();
  });
});
