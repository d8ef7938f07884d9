import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BrandLogo, BRAND_MARKS, APP_MARKS } from './BrandLogo';
import { Checkbox, ChipGroup } from './controls';
import { checkboxIdFor, inputIdFor } from './ids';
import { NumberDisplay } from './NumberDisplay';
import { PrivacyCard } from './PrivacyCard';
import { SetupScreen } from './SetupScreen';

afterEach(() => vi.useRealTimers());

describe('the id rules', () => {
  it.each([
    ['Project name', 'input-project-name', 'checkbox-project-name'],
    ['  Hourly   rate\tUSD ', 'input-hourly-rate-usd', 'checkbox-hourly-rate-usd'],
  ])('%j', (label, input, checkbox) => {
    expect(inputIdFor(label)).toBe(input);
    expect(checkboxIdFor(label)).toBe(checkbox);
  });
  it('gives a check box its label-made id unless one is given', () => {
    render(<><Checkbox label="Send crash reports" checked={false} onChange={() => undefined} /><Checkbox id="own" label="Other" checked onChange={() => undefined} /></>);
    expect(screen.getByRole('checkbox', { name: 'Send crash reports' }).id).toBe('checkbox-send-crash-reports');
    expect(screen.getByRole('checkbox', { name: 'Other' }).id).toBe('own');
  });
});

describe('PrivacyCard', () => {
  it('says what it sees and never sees, byte for byte', () => {
    render(<PrivacyCard />);
    const items = (name: string) => [...screen.getByRole('region', { name }).querySelectorAll('li')].map((li) => li.textContent);
    expect(screen.getByRole('region', { name: 'What I see' }).querySelector('h2')?.textContent?.trim()).toBe('I see');
    expect(screen.getByRole('region', { name: 'What I never see' }).querySelector('h2')?.textContent?.trim()).toBe('I never see');
    expect(items('What I see')).toEqual([
      'Which app is in front, and its icon',
      'Its window title, shortened to the website or file name when one appears',
      'How long you work, and when you go idle',
      'On Windows, how much you type, click, scroll and move the mouse — counts only, never which keys',
    ]);
    expect(items('What I never see')).toEqual([
      'Screenshots or screen recordings',
      'What you actually type',
      'Microphone audio — only whether the mic is in use, if you turn that on',
    ]);
    expect(document.querySelector('.ob-privacy__storage')?.textContent).toBe(
      'All of it is stored on this computer. While you are signed in, your hours, projects, app names, shortened window titles and activity counts also sync to your Zendaro account, so they follow you to another machine. The leaderboard is opt-in: nothing is shown to other people unless you join it.',
    );
  });
});

describe('BrandLogo', () => {
  it('knows the 23 brands and 5 apps', () => {
    expect(Object.keys(BRAND_MARKS)).toHaveLength(23);
    expect(Object.keys(APP_MARKS).sort()).toEqual(['chrome', 'figma', 'notion', 'slack', 'vscode']);
  });
  it.each(['nothing', 'other', 'toString', ''])('draws nothing for %j', (id) => {
    const { container } = render(<BrandLogo id={id} />);
    expect(container.innerHTML).toBe('');
  });
  it('draws a light and a dark image for x, and plates jira', () => {
    render(<><BrandLogo id="x" /><BrandLogo id="jira" size={30} /></>);
    expect(document.querySelectorAll('[data-brand="x"] .ob-brand__mono')).toHaveLength(2);
    const jira = document.querySelector<HTMLElement>('[data-brand="jira"]');
    expect(jira?.classList.contains('has-plate')).toBe(true);
    expect(jira?.style.width).toBe('30px');
  });
  it('gives a choice without a logo its icon tile instead', () => {
    render(<ChipGroup label="Source" value={[]} onChange={() => undefined} choices={[{ id: 'google', label: 'Google' }, { id: 'other', label: 'Somewhere else', icon: 'ellipsis', tone: 'muted' }]} />);
    expect(screen.getByRole('button', { name: 'Google' }).querySelector('[data-brand="google"]')).not.toBeNull();
    const other = screen.getByRole('button', { name: 'Somewhere else' });
    expect(other.querySelector('[data-brand]')).toBeNull();
    expect(other.querySelector('.ob-tile')).not.toBeNull();
  });
});

describe('NumberDisplay', () => {
  it('shows a value that is not a number at once', () => {
    const { rerender } = render(<NumberDisplay value={2} unit="h" />);
    expect(document.querySelector('.ob-number__value')?.textContent).toBe('2.0');
    rerender(<NumberDisplay value={Number.NaN} unit="h" />);
    expect(document.querySelector('.ob-number__value')?.textContent).toBe('—');
  });
});

describe('SetupScreen', () => {
  const status = () => document.querySelector('.ob-setup__status')?.textContent;
  it('greets a returning person by name and moves its status line on', async () => {
    vi.useFakeTimers();
    render(<SetupScreen setup={{ kind: 'returning', name: 'Ana' }} onRetry={() => undefined} chrome="none" />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Welcome back, Ana.');
    expect(status()).toBe('Bringing back your hours');
    await act(async () => vi.advanceTimersByTime(1300));
    expect(status()).toBe('Opening your day');
    await act(async () => vi.advanceTimersByTime(45000));
    expect(status()).toBe('This is taking too long. Check your connection, then try again.');
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
  });
  it('never shows "Try again" without a retry handler, nor stalls during a restore', async () => {
    vi.useFakeTimers();
    const onRetry = vi.fn();
    const { rerender } = render(<SetupScreen setup={{ kind: 'new' }} chrome="none" />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Setting up Zendaro.');
    await act(async () => vi.advanceTimersByTime(60000));
    expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
    rerender(<SetupScreen setup={{ kind: 'new' }} restore={{ progress: 40, detail: 'Almost ready.' }} onRetry={onRetry} chrome="none" />);
    expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
    expect(status()).toBe('Almost ready.');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('40');
    rerender(<SetupScreen setup={{ kind: 'new' }} restore={{ detail: 'Almost ready.' }} onRetry={onRetry} chrome="none" />);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('40');
    rerender(<SetupScreen setup={{ kind: 'new' }} restore={null} onRetry={onRetry} chrome="none" />);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('100');
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });
});
