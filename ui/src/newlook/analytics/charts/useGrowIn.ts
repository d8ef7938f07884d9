// Bars grow in with a stagger when first shown; a later change of what they show (a new range)
// grows them again at once, without the stagger. The generation remounts the bars.
import { useState } from 'react';

export function useGrowIn(resetKey: string): { generation: number; stagger: boolean } {
  const [state, setState] = useState({ key: resetKey, generation: 0 });
  if (state.key !== resetKey) {
    const next = { key: resetKey, generation: state.generation + 1 };
    setState(next);
    return { generation: next.generation, stagger: false };
  }
  return { generation: state.generation, stagger: state.generation === 0 };
}

/** The delay of the i-th bar's growth. */
export const growDelay = (index: number, stagger: boolean): string => (stagger ? `${Math.min(index, 40) * 28}ms` : '0ms');
