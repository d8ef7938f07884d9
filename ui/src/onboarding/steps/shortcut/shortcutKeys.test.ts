import { describe, expect, it } from 'vitest';
import type { PlatformKind } from '../../../platform';
import {
  NOTHING_HELD,
  followShortcut,
  keyCaps,
  parseShortcut,
  shortcutFor,
  shortcutStatusLine,
  spokenShortcut,
  type HeldKeys,
  type Shortcut,
  type ShortcutKeyEvent,
} from './shortcutKeys';

const LINUX_DEFAULT: Shortcut = { modifiers: ['control', 'alt', 'shift'], key: 'L', code: 'KeyL' };

describe('parseShortcut', () => {
  it.each<[string, string, PlatformKind, Shortcut | null]>([
    ['the default elsewhere', 'Ctrl+Alt+Shift+L', 'linux', LINUX_DEFAULT],
    ['mac symbols', '⌥⇧⌘L', 'macos', { modifiers: ['alt', 'shift', 'meta'], key: 'L', code: 'KeyL' }],
    ['CmdOrCtrl on linux', 'CmdOrCtrl+Shift+K', 'linux', { modifiers: ['control', 'shift'], key: 'K', code: 'KeyK' }],
    ['CmdOrCtrl on macos', 'CommandOrControl+Shift+K', 'macos', { modifiers: ['meta', 'shift'], key: 'K', code: 'KeyK' }],
    ['super+space', 'super+space', 'linux', { modifiers: ['meta'], key: 'Space', code: 'Space' }],
    ['trimmed parts, digit', '  ctrl + 7 ', 'linux', { modifiers: ['control'], key: '7', code: 'Digit7' }],
    ['function key', 'Alt+f12', 'windows', { modifiers: ['alt'], key: 'F12', code: 'F12' }],
    ['a modifier once', 'Ctrl+Control+L', 'linux', { modifiers: ['control'], key: 'L', code: 'KeyL' }],
    ['40 characters', `Ctrl+${' '.repeat(34)}L`, 'linux', { modifiers: ['control'], key: 'L', code: 'KeyL' }],
    ['41 characters', `Ctrl+${' '.repeat(35)}L`, 'linux', null],
    ['two keys', 'Ctrl+K+L', 'linux', null],
    ['no modifier', 'L', 'linux', null],
    ['only modifiers', '⌥⇧⌘', 'macos', null],
    ['an empty part', 'Ctrl++L', 'linux', null],
    ['F25', 'Ctrl+F25', 'linux', null],
    ['blank', '   ', 'linux', null],
  ])('%s', (_name, text, platform, expected) => {
    expect(parseShortcut(text, platform)).toEqual(expected);
  });

  it.each<[string, unknown, PlatformKind, string]>([
    ['41 characters', `Ctrl+${' '.repeat(35)}K`, 'linux', 'Ctrl+Alt+Shift+L'],
    ['two keys', 'Ctrl+K+L', 'windows', 'Ctrl+Alt+Shift+L'],
    ['no modifier', 'K', 'macos', '⌥⇧⌘L'],
    ['no label', undefined, 'linux', 'Ctrl+Alt+Shift+L'],
    ['a label that parses', 'Ctrl+Shift+K', 'linux', 'Ctrl+Shift+K'],
  ])('falls back to the default: %s', (_name, label, platform, expected) => {
    expect(shortcutFor(label, platform)).toEqual(parseShortcut(expected, platform));
  });
});

describe('key caps', () => {
  const withMeta: Shortcut = { modifiers: ['control', 'alt', 'shift', 'meta'], key: 'Space', code: 'Space' };
  it.each<[PlatformKind, string[], string]>([
    ['macos', ['⌃', '⌥', '⇧', '⌘', 'Space'], 'The shortcut: Control + Option + Shift + Command + Space'],
    ['linux', ['Ctrl', 'Alt', 'Shift', 'Super', 'Space'], 'The shortcut: Control + Alt + Shift + Super + Space'],
    ['windows', ['Ctrl', 'Alt', 'Shift', 'Win', 'Space'], 'The shortcut: Control + Alt + Shift + Windows + Space'],
  ])('%s', (platform, labels, spoken) => {
    const caps = keyCaps(withMeta, platform);
    expect(caps.map((cap) => cap.label)).toEqual(labels);
    expect(spokenShortcut(caps)).toBe(spoken);
  });

  it('keeps the parsed order', () => {
    const caps = keyCaps(shortcutFor('CmdOrCtrl+Shift+K', 'windows'), 'windows');
    expect(caps.map((cap) => cap.label)).toEqual(['Ctrl', 'Shift', 'K']);
  });
});

describe('status lines', () => {
  it.each([
    [true, false, 'Press the keys together to try it.'],
    [true, true, 'That’s it. From any app, this starts and stops your time.'],
    [false, false, 'Your shortcut is off on this computer. Press the keys together to learn them.'],
    [false, true, 'That’s the one. Turn it on in Settings → Tracking to use it from any app.'],
  ])('on %s, done %s', (on, done, line) => {
    expect(shortcutStatusLine(on, done)).toBe(line);
  });
});

describe('followShortcut', () => {
  const mods = (text: string) => ({
    ctrlKey: text.includes('c'),
    altKey: text.includes('a'),
    shiftKey: text.includes('s'),
    metaKey: text.includes('m'),
  });
  const down = (key: string, code: string, held: string): ShortcutKeyEvent => ({ type: 'keydown', key, code, ...mods(held) });
  const up = (key: string, code: string, held: string): ShortcutKeyEvent => ({ type: 'keyup', key, code, ...mods(held) });

  function run(shortcut: Shortcut, platform: PlatformKind, events: ShortcutKeyEvent[], from: HeldKeys = NOTHING_HELD) {
    let held = from;
    const completions: boolean[] = [];
    for (const event of events) {
      const step = followShortcut(shortcut, held, event, platform);
      held = step.held;
      completions.push(step.complete);
    }
    return { held, completions };
  }

  const ctrlShiftK = shortcutFor('CmdOrCtrl+Shift+K', 'windows');

  it('completes only with exactly the shortcut’s modifiers', () => {
    expect(run(ctrlShiftK, 'windows', [down('K', 'KeyK', 'cas')]).completions).toEqual([false]);
    expect(run(ctrlShiftK, 'windows', [down('Control', 'ControlLeft', 'c'), down('Shift', 'ShiftLeft', 'cs'), down('K', 'KeyK', 'cs')]).completions)
      .toEqual([false, false, true]);
  });

  it('draws each key held, and the default completes on linux', () => {
    const { held, completions } = run(LINUX_DEFAULT, 'linux', [
      down('Control', 'ControlLeft', 'c'),
      down('Alt', 'AltLeft', 'ca'),
      down('Shift', 'ShiftLeft', 'cas'),
      down('L', 'KeyL', 'cas'),
    ]);
    expect(completions).toEqual([false, false, false, true]);
    expect(held).toEqual({ control: true, alt: true, shift: true, meta: false, key: true });
  });

  it('a non-modifier key releases the held key; a modifier key does not; key up releases', () => {
    const start = run(ctrlShiftK, 'windows', [down('k', 'KeyK', 'c')]).held;
    expect(start.key).toBe(true);
    expect(run(ctrlShiftK, 'windows', [down('Shift', 'ShiftLeft', 'cs')], start).held.key).toBe(true);
    expect(run(ctrlShiftK, 'windows', [down('j', 'KeyJ', 'c')], start).held.key).toBe(false);
    expect(run(ctrlShiftK, 'windows', [up('k', 'KeyK', 'c')], start).held).toEqual({ control: true, alt: false, shift: false, meta: false, key: false });
  });

  it('releasing meta releases the key', () => {
    const macos = shortcutFor('⌥⇧⌘L', 'macos');
    const start = run(macos, 'macos', [down('¬', 'KeyL', 'asm')]);
    expect(start.completions).toEqual([true]);
    expect(run(macos, 'macos', [up('Meta', 'MetaLeft', 'as')], start.held).held.key).toBe(false);
  });

  it('matches the printed key elsewhere and the physical key on macos', () => {
    // A French layout: the printed key is what the shortcut names, wherever it sits.
    expect(run(ctrlShiftK, 'windows', [down('K', 'KeyX', 'cs')]).completions).toEqual([true]);
    expect(run(shortcutFor('⌘K', 'macos'), 'macos', [down('K', 'KeyX', 'm')]).completions).toEqual([false]);
    // A printed key the shortcut cannot name falls back to the physical key.
    expect(run(LINUX_DEFAULT, 'linux', [down('Ł', 'KeyL', 'cas')]).completions).toEqual([true]);
  });

  it('ignores key events during text composition', () => {
    const event = { ...down('K', 'KeyK', 'cs'), isComposing: true };
    expect(followShortcut(ctrlShiftK, NOTHING_HELD, event, 'windows')).toEqual({ held: NOTHING_HELD, complete: false });
  });
});
