import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RECONSENT_COPY } from './consent/consentTexts';
import { ReconsentScreen } from './ReconsentScreen';

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));
afterEach(() => vi.restoreAllMocks());

function mount(record: () => Promise<void>, extra: { email?: string } = {}) {
  const onAgreed = vi.fn();
  const onSignOut = vi.fn();
  render(<ReconsentScreen onAgreed={onAgreed} onSignOut={onSignOut} record={record} chrome="none" {...extra} />);
  return { onAgreed, onSignOut };
}
const agreeButton = () => screen.getByRole('button', { name: RECONSENT_COPY.next });
const box = () => screen.getByRole('checkbox', { name: 'I agree to the collection notice, Terms and Privacy Policy' });

describe('ReconsentScreen', () => {
  it('shows the notice, the agreement tied to its detail, both documents and who is signed in', () => {
    mount(vi.fn(async () => undefined), { email: 'ana@example.com' });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('We’ve updated our privacy notice.');
    expect(screen.getByText(RECONSENT_COPY.subtitle)).toBeTruthy();
    expect(box().id).toBe('reconsent-agree');
    expect(box().getAttribute('aria-describedby')).toBe('reconsent-agree-detail');
    expect(document.getElementById('reconsent-agree-detail')?.textContent).toBe('Including the data collection described here.');
    expect(screen.getByRole('link', { name: 'Terms of Service' }).getAttribute('href')).toMatch(/\/terms-of-use$/);
    expect(screen.getByRole('link', { name: 'Privacy Policy' }).getAttribute('href')).toMatch(/\/privacy-policy$/);
    expect(document.querySelector('.ob-signed-in')?.textContent).toBe('Signed in as ana@example.com · Sign out');
    expect(document.querySelector('.ob-reconsent')).not.toBeNull();
  });

  it('unticked: asks for the tick with the focus on the box, and stores nothing', async () => {
    const record = vi.fn(async () => undefined);
    const { onAgreed } = mount(record);
    await act(async () => fireEvent.click(agreeButton()));
    expect(screen.getByRole('alert').textContent).toBe('Tick the box to agree, or sign out.');
    expect(document.activeElement).toBe(box());
    expect(record).not.toHaveBeenCalled();
    expect(onAgreed).not.toHaveBeenCalled();
    // Ticking clears the error outside retry mode.
    fireEvent.click(box());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a failed save offers "Try again" with no error target; the retry then succeeds', async () => {
    const record = vi.fn().mockRejectedValueOnce(new Error('disk full')).mockResolvedValueOnce(undefined);
    const { onAgreed } = mount(record);
    fireEvent.click(box());
    await act(async () => fireEvent.click(agreeButton()));
    expect(screen.getByRole('alert').textContent).toBe('Couldn’t save your agreement. Try again.');
    expect(document.activeElement).not.toBe(box());
    expect(console.error).toHaveBeenCalledWith('[CONSENT] Could not record the agreement:', 'disk full');
    // In retry mode unticking and ticking again leaves the error where it is.
    fireEvent.click(box());
    fireEvent.click(box());
    expect(screen.getByRole('alert')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
    expect(record).toHaveBeenCalledTimes(2);
    expect(onAgreed).toHaveBeenCalledTimes(1);
  });

  it('a second press while saving stores once', async () => {
    let finish = () => undefined as void;
    const record = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { onAgreed } = mount(record);
    fireEvent.click(box());
    const button = agreeButton();
    fireEvent.click(button);
    fireEvent.click(button);
    // A disabled button is not the only guard: a press that reaches the handler does nothing too.
    fireEvent.keyDown(screen.getByRole('heading', { level: 1 }), { key: 'Enter' });
    expect(record).toHaveBeenCalledTimes(1);
    expect(box()).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Sign out' })).toHaveProperty('disabled', true);
    await act(async () => finish());
    expect(onAgreed).toHaveBeenCalledTimes(1);
  });

  it('signs out from the link', () => {
    const { onSignOut } = mount(vi.fn(async () => undefined));
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(onSignOut).toHaveBeenCalledTimes(1);
  });

  it('opens the terms in the reader instead of following the link', async () => {
    mount(vi.fn(async () => undefined));
    const link = screen.getByRole('link', { name: 'Terms of Service' });
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    await act(async () => link.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    expect(document.querySelector('dialog[data-legal-document="terms"]')).not.toBeNull();
  });
});
