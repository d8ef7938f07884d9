// The journey's five phases as an ordered list; the strip is where the window is dragged from.
import type { MouseEvent } from 'react';
import { getCurrentWindow, isDesktopHost } from '../../platform';
import { journeyPhases, phaseProgress } from '../model/steps';

const CONTROL_SELECTOR = 'button, a, input, select, textarea, [role="button"], [role="link"]';

/** A primary-button press on the strip itself (not on a control) moves the window. */
export function startWindowDrag(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (target?.closest?.(CONTROL_SELECTOR)) return;
  if (!isDesktopHost()) return;
  getCurrentWindow().startDragging().catch(() => undefined);
}

export function PhaseNav({ current }: { current: number }) {
  const states = phaseProgress(current);
  return (
    <nav className="ob-phases" onMouseDown={startWindowDrag}>
      <ol className="ob-phases__list" aria-label="Setup steps">
        {journeyPhases.map((name, index) => (
          <li key={name} className={`ob-phases__item is-${states[index]}`} aria-current={states[index] === 'current' ? 'step' : undefined}>
            <span className="ob-phases__mark" aria-hidden="true" />
            <span className="ob-phases__name">{name}</span>
            {states[index] === 'complete' ? <span className="ob-visually-hidden"> (done)</span> : null}
          </li>
        ))}
      </ol>
    </nav>
  );
}
