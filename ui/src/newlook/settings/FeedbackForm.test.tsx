import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FEEDBACK_SENT_TEXT, type FeedbackPayload } from '../../services/feedback';
import { FeedbackForm, resetFeedbackDraft } from './FeedbackForm';

const props = { platform: 'linux', platformName: 'Linux', version: '0.4.1', accountName: 'Zendaro User', accountEmail: 'ada@example.com' };

afterEach(() => {
  resetFeedbackDraft();
});

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('FeedbackForm', () => {
  it('starts with the account e-mail and no placeholder name, and marks and focuses the first invalid field', async () => {
    const submit = vi.fn();
    render(<FeedbackForm {...props} submit={submit} />);
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('ada@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Report bug' }));
    await act(async () => undefined);
    expect(submit).not.toHaveBeenCalled();
    const title = screen.getByLabelText('Title');
    expect(title.getAttribute('aria-invalid')).toBe('true');
    expect(document.activeElement).toBe(title);
    expect(screen.getByRole('status').textContent).toBe('Give it a short title.');
    type('Title', 'Crash');
    expect(title.getAttribute('aria-invalid')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it('sends an idea as linux with the version line, clears title and body, and keeps the draft across openings', async () => {
    const submit = vi.fn(async (_payload: FeedbackPayload) => ({ ok: true as const }));
    render(<FeedbackForm {...props} submit={submit} />);
    fireEvent.click(screen.getByRole('radio', { name: 'Idea' }));
    type('Title', 'Weekly export');
    type('Description', 'A CSV of the week, please.');
    type('Name', 'Ada');
    fireEvent.click(screen.getByRole('button', { name: 'Send idea' }));
    await act(async () => undefined);
    const payload = submit.mock.calls[0][0];
    expect(payload.board).toBe('features');
    expect(payload.platform).toBe('linux');
    expect(payload.body.split('\n').at(-1)).toBe('Zendaro 0.4.1 · Linux');
    expect(screen.getByRole('status').textContent).toBe(FEEDBACK_SENT_TEXT);
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('');
    // After a success, editing keeps the sent line.
    type('Title', 'Another');
    expect(screen.getByRole('status').textContent).toBe(FEEDBACK_SENT_TEXT);
    cleanup();
    render(<FeedbackForm {...props} submit={submit} />);
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('Another');
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Ada');
    expect(screen.getByRole('radio', { name: 'Idea' }).getAttribute('aria-checked')).toBe('true');
  });

  it('shows the failure message and is disabled while sending', async () => {
    let finish: (value: { ok: false; message: string }) => void = () => undefined;
    const submit = vi.fn(() => new Promise<{ ok: false; message: string }>((resolve) => (finish = resolve)));
    render(<FeedbackForm {...props} submit={submit} />);
    type('Title', 'Crash');
    type('Description', 'It closes when I stop the timer.');
    type('Name', 'Ada');
    fireEvent.click(screen.getByRole('button', { name: 'Report bug' }));
    await act(async () => undefined);
    const button = screen.getByRole('button', { name: 'Sending…' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(async () => finish({ ok: false, message: 'Too many reports for now. Try again in an hour.' }));
    expect(screen.getByRole('status').textContent).toBe('Too many reports for now. Try again in an hour.');
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('Crash');
  });

  it('an answer that lands after the form closed leaves the kept draft alone', async () => {
    let finish: (value: { ok: true }) => void = () => undefined;
    const submit = vi.fn(() => new Promise<{ ok: true }>((resolve) => (finish = resolve)));
    render(<FeedbackForm {...props} submit={submit} />);
    type('Title', 'Crash');
    type('Description', 'It closes when I stop the timer.');
    type('Name', 'Ada');
    fireEvent.click(screen.getByRole('button', { name: 'Report bug' }));
    await act(async () => undefined);
    cleanup();
    await act(async () => finish({ ok: true }));
    render(<FeedbackForm {...props} submit={submit} />);
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('Crash');
  });

  it('"Open the board" opens the board address and is not shown without one', async () => {
    // Outside the desktop shell the address opens in a new tab.
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    render(<FeedbackForm {...props} boardUrl="https://board.example.org" />);
    fireEvent.click(screen.getByRole('button', { name: 'Open the board' }));
    await act(async () => undefined);
    expect(open).toHaveBeenCalledWith('https://board.example.org', '_blank', 'noopener,noreferrer');
    cleanup();
    render(<FeedbackForm {...props} boardUrl="" />);
    expect(screen.queryByRole('button', { name: 'Open the board' })).toBeNull();
    open.mockRestore();
  });
});
