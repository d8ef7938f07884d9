import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useHeldWhileHidden, usePageHidden } from './pageVisibility';

let visibility: DocumentVisibilityState = 'visible';

function setVisibility(next: DocumentVisibilityState) {
  visibility = next;
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

const drawn: string[] = [];
function Figure({ text }: { text: string }) {
  drawn.push(text);
  return <span data-testid="figure">{text}</span>;
}

function Ticking({ seconds }: { seconds: number }) {
  const hidden = usePageHidden();
  return useHeldWhileHidden(<Figure text={`${seconds} s`} />, hidden);
}

describe('a view held while the page is hidden', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    drawn.length = 0;
  });

  it('draws nothing on ticks while hidden and the current figure once shown again', () => {
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    visibility = 'visible';
    const { rerender } = render(<Ticking seconds={1} />);
    rerender(<Ticking seconds={2} />);
    expect(screen.getByTestId('figure').textContent).toBe('2 s');

    setVisibility('hidden');
    rerender(<Ticking seconds={3} />);
    rerender(<Ticking seconds={4} />);
    expect(screen.getByTestId('figure').textContent).toBe('2 s');
    expect(drawn).toEqual(['1 s', '2 s']);

    setVisibility('visible');
    expect(screen.getByTestId('figure').textContent).toBe('4 s');
    rerender(<Ticking seconds={5} />);
    expect(screen.getByTestId('figure').textContent).toBe('5 s');
  });

  it('draws the first view of a page that starts hidden', () => {
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => 'hidden');
    render(<Ticking seconds={7} />);
    expect(screen.getByTestId('figure').textContent).toBe('7 s');
  });
});
