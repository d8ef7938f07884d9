// Arrow, Home and End keys of a radio group of cards, as a native radio group moves.
import type { KeyboardEvent } from 'react';

/** Where a key moves from the selected index (-1: none selected); null for a key that does not move. */
export function radioTarget(key: string, index: number, count: number): number | null {
  if (count <= 0) return null;
  const none = index < 0 || index >= count;
  switch (key) {
    case 'ArrowDown':
    case 'ArrowRight':
      return none ? 0 : (index + 1) % count;
    case 'ArrowUp':
    case 'ArrowLeft':
      return none ? count - 1 : (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/** The key handler of one card; `index` is the group's selected index. */
export function radioKeys(index: number, count: number, select: (next: number) => void) {
  return (event: Pick<KeyboardEvent<HTMLElement>, 'key' | 'target' | 'currentTarget' | 'preventDefault'>) => {
    if (event.target !== event.currentTarget) return;
    const next = radioTarget(event.key, index, count);
    if (next === null) return;
    event.preventDefault();
    if (next === index) return;
    select(next);
    const group = (event.currentTarget as HTMLElement).closest?.('[role="radiogroup"]');
    const items = group?.querySelectorAll<HTMLElement>('[role="radio"]');
    items?.[next]?.focus();
  };
}
