import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { JourneySnapshot } from '../model/snapshot';
import { answeredJourney } from './testFakes';
import { useOnboardingJourney } from './useOnboardingJourney';

describe('useOnboardingJourney', () => {
  it('loads when mounted, forwards states while mounted, and keeps one controller', async () => {
    const snapshot: JourneySnapshot = { version: 4, step: 'work', answers: answeredJourney() };
    const adapter = { load: vi.fn(async () => snapshot), save: vi.fn(async () => undefined), finish: vi.fn(async () => undefined) };
    const { result, rerender, unmount } = renderHook(() => useOnboardingJourney(adapter, 'linux'));
    await waitFor(() => expect(result.current.state.phase).toBe('ready'));
    const journey = result.current.journey;
    rerender();
    expect(result.current.journey).toBe(journey);
    act(() => journey.update({ role: 'Product' }));
    expect(result.current.state.snapshot?.answers.role).toBe('Product');
    unmount();
    journey.update({ role: 'Design' });
    expect(result.current.state.snapshot?.answers.role).toBe('Product');
  });
});
