import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChoiceGroup } from './controls';
import { shouldContinueOnEnter } from './enterKeys';
import { JourneyScreen } from './JourneyScreen';
import { radioKeys } from './radioKeys';

const hosts: HTMLElement[] = [];
afterEach(() => hosts.splice(0).forEach((host) => host.remove()));

function element(html: string, pick = '[data-pick]'): Element {
  const host = document.createElement('div');
  host.innerHTML = html;
  document.body.append(host);
  hosts.push(host);
  return host.querySelector(pick) ?? host.firstElementChild!;
}

describe('shouldContinueOnEnter', () => {
  const plain = { key: 'Enter' };
  it.each([
    ['a text input', '<input type="text" data-pick>', {}, true],
    ['an input without a type', '<input data-pick>', {}, true],
    ['a plain element', '<div data-pick>x</div>', {}, true],
    ['a textarea', '<textarea data-pick></textarea>', {}, false],
    ['a button', '<button data-pick>Skip for now</button>', {}, false],
    ['an icon inside a button', '<button><svg data-pick></svg></button>', {}, false],
    ['a link', '<a href="#" data-pick>Terms</a>', {}, false],
    ['a select', '<select data-pick></select>', {}, false],
    ['a role slider', '<div role="slider" tabindex="0" data-pick></div>', {}, false],
    ['a role option', '<div role="option" data-pick></div>', {}, false],
    ['a role radio', '<div role="radio" data-pick></div>', {}, false],
    ['a colour input', '<input type="color" data-pick>', {}, false],
    ['a submit input', '<input type="submit" data-pick>', {}, false],
    ['an editable element', '<div contenteditable="true" data-pick></div>', {}, false],
    ['an element inside the embedded popup', '<section class="tpv2 is-embedded"><div data-pick></div></section>', {}, false],
    ['Shift+Enter', '<input data-pick>', { shiftKey: true }, false],
    ['Ctrl+Enter', '<input data-pick>', { ctrlKey: true }, false],
    ['Alt+Enter', '<input data-pick>', { altKey: true }, false],
    ['Meta+Enter', '<input data-pick>', { metaKey: true }, false],
    ['a repeat', '<input data-pick>', { repeat: true }, false],
    ['a composition', '<input data-pick>', { isComposing: true }, false],
    ['a press already handled', '<input data-pick>', { defaultPrevented: true }, false],
    ['another key', '<input data-pick>', { key: 'Space' }, false],
  ])('%s: %s', (_, html, extra, expected) => {
    expect(shouldContinueOnEnter({ ...plain, target: element(html), ...extra })).toBe(expected);
  });
});

describe('radioKeys', () => {
  function press(key: string, index: number, count = 3, fromItem = true) {
    const item = document.createElement('button');
    const select = vi.fn();
    const preventDefault = vi.fn();
    radioKeys(index, count, select)({ key, target: fromItem ? item : document.body, currentTarget: item, preventDefault });
    return { selected: select.mock.calls.map(([next]) => next), prevented: preventDefault.mock.calls.length > 0 };
  }
  it.each([
    ['ArrowLeft on the first', 'ArrowLeft', 0, [2], true],
    ['ArrowUp on the first', 'ArrowUp', 0, [2], true],
    ['ArrowRight on the last', 'ArrowRight', 2, [0], true],
    ['ArrowDown in the middle', 'ArrowDown', 1, [2], true],
    ['ArrowDown with none selected', 'ArrowDown', -1, [0], true],
    ['ArrowUp with none selected', 'ArrowUp', -1, [2], true],
    ['Home', 'Home', 2, [0], true],
    ['End', 'End', 0, [2], true],
    ['Home on the first only cancels', 'Home', 0, [], true],
    ['Tab does nothing', 'Tab', 1, [], false],
  ])('%s', (_, key, index, selected, prevented) => {
    expect(press(key, index)).toEqual({ selected, prevented });
  });
  it('ignores a key from another element', () => {
    expect(press('ArrowDown', 0, 3, false)).toEqual({ selected: [], prevented: false });
  });
});

const OPTIONS = [
  { id: 'hourly', title: 'Hourly' },
  { id: 'fixed', title: 'Fixed fee' },
  { id: 'none', title: 'Not billed' },
];

function Group({ initial = null }: { initial?: string | null }) {
  const [value, setValue] = useState<string | null>(initial);
  return <ChoiceGroup label="Billing" options={OPTIONS} value={value} onChange={setValue} />;
}

describe('ChoiceGroup', () => {
  const tabStops = () => screen.getAllByRole('radio').filter((card) => card.tabIndex === 0).map((card) => card.textContent);
  it('with nothing selected tabs to its first card only', () => {
    render(<Group />);
    expect(tabStops()).toEqual(['Hourly']);
  });
  it('moves selection and focus with the arrows, wrapping from the first to the last', () => {
    render(<Group initial="hourly" />);
    const first = screen.getByRole('radio', { name: 'Hourly' });
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowLeft' });
    const last = screen.getByRole('radio', { name: 'Not billed' });
    expect(last.getAttribute('aria-checked')).toBe('true');
    expect(document.activeElement).toBe(last);
    expect(tabStops()).toEqual(['Not billed']);
  });
});

describe('Enter on a journey screen', () => {
  function mount(busy = false) {
    const onNext = vi.fn();
    const onSkip = vi.fn();
    render(
      <JourneyScreen
        screen="project"
        phase={2}
        title="Name a project"
        busy={busy}
        body={<input aria-label="Project name" />}
        onNext={onNext}
        onSkip={onSkip}
        nextLabel="Continue"
        chrome="none"
      />,
    );
    return { onNext, onSkip };
  }
  it('continues from the project name field', () => {
    const { onNext } = mount();
    fireEvent.keyDown(screen.getByLabelText('Project name'), { key: 'Enter' });
    expect(onNext).toHaveBeenCalledTimes(1);
  });
  it('does nothing with Shift', () => {
    const { onNext } = mount();
    fireEvent.keyDown(screen.getByLabelText('Project name'), { key: 'Enter', shiftKey: true });
    expect(onNext).not.toHaveBeenCalled();
  });
  it('does not continue while busy', () => {
    const { onNext } = mount(true);
    fireEvent.keyDown(screen.getByLabelText('Project name'), { key: 'Enter' });
    expect(onNext).not.toHaveBeenCalled();
  });
  it('leaves Enter on "Skip for now" to that button', () => {
    const { onNext } = mount();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Skip for now' }), { key: 'Enter' });
    expect(onNext).not.toHaveBeenCalled();
  });
  it('names the five phases, the current one as the step, done ones as done', () => {
    mount();
    const list = screen.getByRole('list', { name: 'Setup steps' });
    const items = [...list.querySelectorAll('li')];
    expect(items.map((item) => item.textContent)).toEqual(['Get started (done)', 'Permissions (done)', 'Set up', 'Learn', 'Your time']);
    expect(items[2].getAttribute('aria-current')).toBe('step');
  });
});
