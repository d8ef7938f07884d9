import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActionMenu } from './ActionMenu';
import { listPhrase } from './listPhrase';
import { DIALOG_CLOSE_MS, PageDialog } from './PageDialog';
import { PageTabs } from './PageTabs';

afterEach(() => vi.useRealTimers());

function Opener({ onClose = () => undefined, onSubmit }: { onClose?: () => void; onSubmit?: (close: () => void) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>Open</button>
      {open && (
        <PageDialog title="Rename" onClose={() => (onClose(), setOpen(false))} onSubmit={onSubmit} actions={(close) => <button type="button" onClick={close}>Cancel</button>}>
          <input aria-label="Name" />
          <input aria-label="Keep" type="checkbox" />
        </PageDialog>
      )}
    </>
  );
}

describe('PageDialog', () => {
  it('closes once, after its closing animation, however many close requests arrive', () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Opener onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    const dialog = document.querySelector('dialog')!;
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(dialog);
    expect(dialog.classList.contains('is-closing')).toBe(true);
    act(() => void vi.advanceTimersByTime(DIALOG_CLOSE_MS - 1));
    expect(onClose).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(1000));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('submits on Enter in a text field, not on a checkbox, and hands the submit its close', () => {
    const onSubmit = vi.fn();
    render(<Opener onSubmit={onSubmit} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    fireEvent.keyDown(screen.getByRole('checkbox', { name: 'Keep' }), { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Name' }), { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(typeof onSubmit.mock.calls[0]![0]).toBe('function');
  });

  it('gives focus back to the element that had it', () => {
    vi.useFakeTimers();
    render(<Opener />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    screen.getByRole('textbox', { name: 'Name' }).focus();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    act(() => void vi.advanceTimersByTime(DIALOG_CLOSE_MS));
    expect(document.querySelector('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

describe('ActionMenu', () => {
  it('focuses the first enabled item, wraps over disabled ones, closes on Escape and runs a choice after closing', () => {
    const archive = vi.fn(() => expect(screen.queryByRole('menu')).toBeNull());
    render(
      <ActionMenu
        label="More project actions"
        items={[
          { label: 'Tracking now', hint: 'This project is running', disabled: true, onSelect: vi.fn() },
          { label: 'Archive project', onSelect: archive },
          { label: 'Delete project', danger: true, onSelect: vi.fn() },
        ]}
      />,
    );
    const button = screen.getByRole('button', { name: 'More project actions' });
    fireEvent.click(button);
    const item = (name: string) => screen.getByRole('menuitem', { name: new RegExp(`^${name}`) });
    expect(document.activeElement).toBe(item('Archive project'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(item('Delete project'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(item('Archive project'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(item('Delete project'));
    fireEvent.click(item('Tracking now'));
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    fireEvent.click(item('Archive project'));
    expect(archive).toHaveBeenCalledTimes(1);
    fireEvent.click(button);
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('PageTabs', () => {
  it('moves with wrapping arrows and jumps with Home and End; only the selected tab is tabbable', () => {
    function Tabs() {
      const [value, setValue] = useState<'a' | 'b' | 'c'>('a');
      return <PageTabs label="Views" value={value} onChange={setValue} tabs={[{ key: 'a', label: 'A', count: 2 }, { key: 'b', label: 'B' }, { key: 'c', label: 'C' }]} />;
    }
    render(<Tabs />);
    const selected = () => screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')!.textContent;
    const list = screen.getAllByRole('tab');
    expect(list.map((tab) => tab.tabIndex)).toEqual([0, -1, -1]);
    for (const [key, expected] of [['ArrowLeft', 'C'], ['ArrowRight', 'A2'], ['End', 'C'], ['Home', 'A2'], ['ArrowRight', 'B']] as const) {
      fireEvent.keyDown(document.activeElement === document.body ? list[0]! : document.activeElement!, { key });
      expect(selected()).toBe(expected);
    }
  });
});

describe('listPhrase', () => {
  it.each([
    [[], 'an app you choose'],
    [['Figma'], 'Figma'],
    [['Figma', 'Slack'], 'Figma or Slack'],
    [['Code', 'Figma', 'Slack'], 'Code, Figma or Slack'],
  ])('%j', (names, expected) => expect(listPhrase(names)).toBe(expected));
});
