import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { DiagnosticsRow } from './HelpTab';

const state = (pending: number, failed = 0) =>
  ({ pending_count: pending, deferred_count: 0, failed_count: failed, dead_count: 0, oldest_pending_at: null });

describe('DiagnosticsRow', () => {
  it('reads the sync queue each time it opens', async () => {
    const readQueue = vi.fn().mockResolvedValueOnce(state(0)).mockResolvedValueOnce(state(1, 2));
    render(<DiagnosticsRow profile={null} readQueue={readQueue} />);
    expect(readQueue).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(await screen.findByText('0 pending')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide' }));
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(await screen.findByText('1 pending · 2 retrying')).toBeTruthy();
    expect(readQueue).toHaveBeenCalledTimes(2);
  });

  it('says unavailable without an answer', async () => {
    render(<DiagnosticsRow profile={null} readQueue={async () => null} />);
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(await screen.findByText('unavailable')).toBeTruthy();
  });
});
