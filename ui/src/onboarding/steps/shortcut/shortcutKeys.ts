// The start/stop shortcut the lesson teaches: its text parsed into keys, the key caps and their
// spoken names, and which caps are held as key events arrive. The lesson registers nothing; it
// only follows the page's own key events.
import type { PlatformKind } from '../../../platform';

export type Modifier = 'control' | 'alt' | 'shift' | 'meta';
export type CapId = Modifier | 'key';

export interface Shortcut {
  modifiers: Modifier[];
  key: string;
  code: string;
}

export type HeldKeys = Record<CapId, boolean>;

export const NOTHING_HELD: HeldKeys = { control: false, alt: false, shift: false, meta: false, key: false };
export const ALL_HELD: HeldKeys = { control: true, alt: true, shift: true, meta: true, key: true };

const MAX_TEXT = 40;
const MODIFIER_SYMBOLS: Record<string, Modifier> = { '⌃': 'control', '⌥': 'alt', '⇧': 'shift', '⌘': 'meta' };
const MODIFIER_WORDS: Record<string, Modifier> = {
  ...MODIFIER_SYMBOLS,
  ctrl: 'control',
  control: 'control',
  alt: 'alt',
  option: 'alt',
  opt: 'alt',
  shift: 'shift',
  cmd: 'meta',
  command: 'meta',
  meta: 'meta',
  super: 'meta',
  win: 'meta',
};
const EITHER_WORDS = new Set(['commandorcontrol', 'cmdorctrl', 'cmdorcontrol', 'commandorctrl']);
const FUNCTION_KEY = /^F([1-9]|1\d|2[0-4])$/;

export function defaultShortcutText(platform: PlatformKind): string {
  return platform === 'macos' ? '⌥⇧⌘L' : 'Ctrl+Alt+Shift+L';
}

/** A printed key as the shortcut names it: Space, an upper-case letter or digit, F1-F24; else null. */
function namedKey(text: string): { key: string; code: string } | null {
  if (text.toLowerCase() === 'space' || text === ' ') return { key: 'Space', code: 'Space' };
  if (/^[a-z]$/i.test(text)) return { key: text.toUpperCase(), code: `Key${text.toUpperCase()}` };
  if (/^\d$/.test(text)) return { key: text, code: `Digit${text}` };
  const upper = text.toUpperCase();
  if (FUNCTION_KEY.test(upper)) return { key: upper, code: upper };
  return null;
}

function splitParts(text: string): string[] {
  if (text.includes('+')) return text.split('+').map((part) => part.trim());
  const parts: string[] = [];
  const chars = [...text];
  let at = 0;
  while (at < chars.length && chars[at] in MODIFIER_SYMBOLS) parts.push(chars[at++]);
  parts.push(chars.slice(at).join('').trim());
  return parts;
}

export function parseShortcut(input: string, platform: PlatformKind): Shortcut | null {
  const text = input.trim();
  if (text === '' || [...text].length > MAX_TEXT) return null;
  const parts = splitParts(text);
  if (parts.some((part) => part === '')) return null;
  const modifiers: Modifier[] = [];
  let key: { key: string; code: string } | null = null;
  for (const part of parts) {
    const lower = part.toLowerCase();
    const modifier = EITHER_WORDS.has(lower) ? (platform === 'macos' ? 'meta' : 'control') : MODIFIER_WORDS[lower];
    if (modifier) {
      if (!modifiers.includes(modifier)) modifiers.push(modifier);
      continue;
    }
    const named = namedKey(part);
    if (named === null || key !== null) return null;
    key = named;
  }
  if (key === null || modifiers.length === 0) return null;
  return { modifiers, key: key.key, code: key.code };
}

/** The native side's label when it parses, else the platform's default. */
export function shortcutFor(label: unknown, platform: PlatformKind): Shortcut {
  const parsed = typeof label === 'string' && label.trim() !== '' ? parseShortcut(label, platform) : null;
  return parsed ?? (parseShortcut(defaultShortcutText(platform), platform) as Shortcut);
}

export interface KeyCap {
  id: CapId;
  label: string;
  spoken: string;
}

const MAC_CAPS: Record<Modifier, [string, string]> = {
  control: ['⌃', 'Control'],
  alt: ['⌥', 'Option'],
  shift: ['⇧', 'Shift'],
  meta: ['⌘', 'Command'],
};
const OTHER_CAPS: Record<Modifier, [string, string]> = {
  control: ['Ctrl', 'Control'],
  alt: ['Alt', 'Alt'],
  shift: ['Shift', 'Shift'],
  meta: ['Win', 'Windows'],
};

/** Modifiers first in their parsed order, the key last. Linux keyboards label meta "Super". */
export function keyCaps(shortcut: Shortcut, platform: PlatformKind): KeyCap[] {
  const table = platform === 'macos' ? MAC_CAPS : OTHER_CAPS;
  const caps: KeyCap[] = shortcut.modifiers.map((modifier) => {
    const [label, spoken] = platform === 'linux' && modifier === 'meta' ? ['Super', 'Super'] : table[modifier];
    return { id: modifier, label, spoken };
  });
  caps.push({ id: 'key', label: shortcut.key, spoken: shortcut.key });
  return caps;
}

export function spokenShortcut(caps: readonly KeyCap[]): string {
  return `The shortcut: ${caps.map((cap) => cap.spoken).join(' + ')}`;
}

export function shortcutStatusLine(on: boolean, done: boolean): string {
  if (on) return done ? 'That’s it. From any app, this starts and stops your time.' : 'Press the keys together to try it.';
  return done
    ? 'That’s the one. Turn it on in Settings → Tracking to use it from any app.'
    : 'Your shortcut is off on this computer. Press the keys together to learn them.';
}

export interface ShortcutKeyEvent {
  type: 'keydown' | 'keyup';
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing?: boolean;
}

const MODIFIER_KEY_NAMES = new Set(['Control', 'Alt', 'AltGraph', 'Shift', 'Meta', 'OS', 'Super', 'Hyper', 'Fn', 'CapsLock']);

function keyMatches(shortcut: Shortcut, event: ShortcutKeyEvent, platform: PlatformKind): boolean {
  if (platform === 'macos') return event.code === shortcut.code;
  const named = namedKey(event.key);
  return named !== null ? named.key === shortcut.key : event.code === shortcut.code;
}

/** The held keys after one key event, and whether that event completed the combination. */
export function followShortcut(
  shortcut: Shortcut,
  held: HeldKeys,
  event: ShortcutKeyEvent,
  platform: PlatformKind,
): { held: HeldKeys; complete: boolean } {
  if (event.isComposing) return { held, complete: false };
  const matches = keyMatches(shortcut, event, platform);
  let key = held.key;
  if (event.type === 'keydown') {
    if (matches) key = true;
    else if (!MODIFIER_KEY_NAMES.has(event.key)) key = false;
  } else if (matches) {
    key = false;
  }
  // Some systems swallow the key's release while meta is down; letting meta go lets the key go too.
  if (held.meta && !event.metaKey) key = false;
  const next: HeldKeys = { control: event.ctrlKey, alt: event.altKey, shift: event.shiftKey, meta: event.metaKey, key };
  const has = new Set(shortcut.modifiers);
  const complete =
    event.type === 'keydown' &&
    matches &&
    event.ctrlKey === has.has('control') &&
    event.altKey === has.has('alt') &&
    event.shiftKey === has.has('shift') &&
    event.metaKey === has.has('meta');
  return { held: next, complete };
}
