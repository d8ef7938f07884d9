import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PlatformKind } from '../../../platform';
import { defaultAnswers, type JourneyAnswers } from '../../model/answers';
import type { StepScreenProps } from '../../flow/stepScreen';
import { ShortcutLesson } from './ShortcutLesson';

afterEach(() => window.localStorage.clear());

function renderLesson(platform: PlatformKind = 'linux') {
  const checkpoint = vi.fn();
  function Host() {
    const [answers, setAnswers] = useState<JourneyAnswers>(defaultAnswers('Ada', 'USD'));
    const props = {
      step: 'shortcut',
      answers,
      platform,
      update: (patch) => setAnswers((before) => (typeof patch === 'function' ? patch(before) : { ...before, ...patch })),
      checkpoint,
    } as Partial<StepScreenProps> as StepScreenProps;
    return <ShortcutLesson {...props} />;
  }
  render(<Host />);
  return { checkpoint };
}

const pressed = () => [...document.querySelectorAll('.ob-keycap')].map((cap) => cap.getAttribute('data-pressed') === 'true');
const mods = { ctrlKey: true, altKey: true, shiftKey: true };

describe('ShortcutLesson', () => {
  it('lights each cap while held and completes once on the whole combination', () => {
    const { checkpoint } = renderLesson();
    expect(screen.getByRole('group', { name: 'The shortcut: Control + Alt + Shift + L' })).toBeTruthy();
    expect(screen.getByText('Press the keys together to try it.')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Control', code: 'ControlLeft', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'Alt', code: 'AltLeft', ctrlKey: true, altKey: true });
    expect(pressed()).toEqual([true, true, false, false]);
    act(() => void window.dispatchEvent(new Event('blur')));
    expect(pressed()).toEqual([false, false, false, false]);

    const press = () => fireEvent.keyDown(window, { key: 'L', code: 'KeyL', ...mods });
    expect(press()).toBe(false); // the default action is stopped
    expect(screen.getByText('That’s it. From any app, this starts and stops your time.')).toBeTruthy();
    expect(pressed()).toEqual([true, true, true, true]);
    press();
    expect(checkpoint).toHaveBeenCalledTimes(1);
  });

  it('with the shortcut off, the press still completes and points to Settings', () => {
    window.localStorage.setItem('zendaro:global-shortcut-enabled', '0');
    renderLesson();
    expect(screen.getByText('Your shortcut is off on this computer. Press the keys together to learn them.')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'L', code: 'KeyL', ...mods });
    expect(screen.getByText('That’s the one. Turn it on in Settings → Tracking to use it from any app.')).toBeTruthy();
  });

  it('macOS shows the symbols and matches the physical key', () => {
    renderLesson('macos');
    expect(screen.getByRole('group', { name: 'The shortcut: Option + Shift + Command + L' })).toBeTruthy();
    fireEvent.keyDown(window, { key: '¬', code: 'KeyL', altKey: true, shiftKey: true, metaKey: true });
    expect(pressed()).toEqual([true, true, true, true]);
  });
});
