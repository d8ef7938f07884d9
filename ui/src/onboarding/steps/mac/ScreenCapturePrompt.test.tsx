import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { JourneyMemory } from '../../flow/stepScreen';
import { ScreenCapturePrompt } from './ScreenCapturePrompt';
import { ASKED_KEY } from './screenCapture';

const native = vi.hoisted(() => ({ status: 'not_granted', calls: [] as string[], opens: true }));

vi.mock('../../../platform', async (original) => ({
  ...(await original<typeof import('../../../platform')>()),
  invoke: vi.fn(async (command: string) => {
    native.calls.push(command);
    if (command === 'open_screen_capture_settings') {
      if (!native.opens) throw new Error('Screen recording settings are not available here.');
      return null;
    }
    return native.status;
  }),
}));

const memory = (captureStatus = 'unknown'): JourneyMemory => ({ captureStatus, switchVisits: null, practice: null });
const settle = () => act(async () => { await new Promise((resolve) => setTimeout(resolve, 0)); });
const openButton = () => screen.getByRole('button', { name: 'Open System Settings' });

beforeEach(() => {
  native.status = 'not_granted';
  native.calls = [];
  native.opens = true;
  window.localStorage.clear();
});
afterEach(() => vi.clearAllMocks());

describe('ScreenCapturePrompt on macOS', () => {
  it('prompts on the first press, opens the pane on the second, and shows the relaunch line', async () => {
    const kept = memory();
    render(<ScreenCapturePrompt memory={kept} />);
    expect((openButton() as HTMLButtonElement).disabled).toBe(true);
    await settle();
    expect((openButton() as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText('Or skip: app names work without it.')).toBeTruthy();
    expect(kept.captureStatus).toBe('not_granted');

    fireEvent.click(openButton());
    await settle();
    expect(native.calls).toEqual(['screen_capture_status', 'request_screen_capture']);
    expect(window.localStorage.getItem(ASKED_KEY)).toBe('1');

    native.calls = [];
    fireEvent.click(openButton());
    expect(screen.getByRole('button', { name: 'Opening System Settings…' })).toBeTruthy();
    await settle();
    expect(native.calls).toEqual(['request_screen_capture', 'open_screen_capture_settings']);
    expect(screen.getByText('If you turned Zendaro on, macOS may ask to quit and reopen it. Your setup so far is saved.')).toBeTruthy();
  });

  it('a focus recheck that answers granted shows the titles line without a press', async () => {
    const kept = memory('not_granted');
    render(<ScreenCapturePrompt memory={kept} />);
    await settle();
    native.status = 'granted';
    act(() => void window.dispatchEvent(new Event('focus')));
    await settle();
    expect(screen.getByText('Window titles will show in your timeline.')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    expect(kept.captureStatus).toBe('granted');
  });

  it('a lost answer after a known status keeps it; settings that fail to open read the failure', async () => {
    window.localStorage.setItem(ASKED_KEY, '1');
    const kept = memory('not_granted');
    render(<ScreenCapturePrompt memory={kept} />);
    native.status = 'weird';
    await settle();
    expect(kept.captureStatus).toBe('not_granted');
    native.status = 'not_granted';
    native.opens = false;
    fireEvent.click(openButton());
    await settle();
    expect(screen.getByText("Couldn't open System Settings. App names work without it.")).toBeTruthy();
  });
});
