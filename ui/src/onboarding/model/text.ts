// Small readers shared by the journey's answers and snapshots.

export type Loose = Record<string, unknown>;

/** A plain object to read fields from; anything else (a list, null, a text) reads as empty. */
export function asRecord(value: unknown): Loose {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Loose) : {};
}

export function isRecord(value: unknown): value is Loose {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Cut to at most `max` characters, counting code points so no surrogate pair is split. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  return Array.from(text).slice(0, max).join('');
}

export function trimmedText(value: unknown, max: number): string {
  return typeof value === 'string' ? cutText(value.trim(), max) : '';
}
