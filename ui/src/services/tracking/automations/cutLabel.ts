// Names shortened for a card or a notice.

/** Longer texts keep their first max − 1 characters, trimmed at the end, and an ellipsis. */
export function cutLabel(text: string, max: number): string {
  const chars = Array.from(text);
  if (chars.length <= max) return text;
  return chars.slice(0, max - 1).join('').trimEnd() + '…';
}
