import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ShowingMessage } from '../inbox/widgetInbox';
import { ARRIVAL, messageFor } from './cards.fixtures';
import { NOT_SAVED_LOG } from './checkInForm';
import { useCheckInForm, type CheckInFormDeps, type CheckInFormInputs } from './useCheckInForm';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const showing = (over: Record<string, unknown> = {}): ShowingMessage => ({
  message: messageFor('check-in', { id: 'ask-1', checkIn: { sinceMs: ARRIVAL - 20 * 60_000, entryId: 'e1', projectId: 'p1' }, ...over }),
  shownAt: ARRIVAL,
  receivedAt: ARRIVAL,
  heldAt: null,
});

function setup(options: { notes?: unknown[]; save?: CheckInFormDeps['saveNote']; message?: ShowingMessage | null } = {}) {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(ARRIVAL);
  const deps: CheckInFormDeps = {
    now: () => Date.now(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as number),
    readNotes: vi.fn(async () => (options.notes ?? []) as never),
    saveNote: options.save ?? vi.fn(async () => ({})),
    acceptFocus: vi.fn(),
  };
  const inputs: CheckInFormInputs = {
    showing: options.message === undefined ? showing() : options.message,
    runningEntryId: 'run',
    activeProjectId: 'act',
    tracking: true,
    timeFormat: '12h',
    pointerOver: false,
    triggerAction: vi.fn(),
    showChip: vi.fn(),
  };
  const hook = renderHook((props: CheckInFormInputs) => useCheckInForm(props, deps), { initialProps: inputs });
  return { deps, inputs, hook };
}

const settle = () => act(async () => undefined);

describe('the check-in form', () => {
  it('a blank draft with a previous answer pins "Same as before"; the window takes typing only while it shows', async () => {
    const earlier = { body: 'Outline', source: 'check_in', noteTime: new Date(ARRIVAL - 3600_000).toISOString(), timeEntryId: 'e1' };
    const { deps, inputs, hook } = setup({ notes: [earlier] });
    await settle();
    expect(deps.acceptFocus).toHaveBeenLastCalledWith(true);
    expect(hook.result.current.previous).toBe('Outline');
    await act(() => hook.result.current.save());
    expect(deps.saveNote).toHaveBeenCalledWith({
      body: 'Outline',
      source: 'check_in',
      noteTime: new Date(ARRIVAL).toISOString(),
      timeEntryId: 'e1',
      projectId: 'p1',
    });
    expect(inputs.triggerAction).toHaveBeenCalledWith('checkin-noted');
    expect(inputs.showChip).toHaveBeenCalledWith(expect.objectContaining({ text: 'Pinned to 3:10–3:30 PM.', durationMs: 8000 }));
    hook.rerender({ ...inputs, showing: null });
    expect(deps.acceptFocus).toHaveBeenLastCalledWith(false);
  });

  it('a preview pins nothing and says so', async () => {
    const { deps, inputs, hook } = setup({ message: showing({ preview: true, checkIn: undefined }) });
    await settle();
    act(() => hook.result.current.setDraft('Tried'));
    await act(() => hook.result.current.save());
    expect(deps.saveNote).not.toHaveBeenCalled();
    expect(inputs.triggerAction).toHaveBeenCalledWith('checkin-noted');
    expect(inputs.showChip).toHaveBeenCalledWith(expect.objectContaining({ text: 'Tried it: nothing was pinned.', durationMs: 6000 }));
  });

  it('a failed save says "Not saved. Try again." and keeps the draft; a second save waits for the first', async () => {
    let fail: (e: Error) => void = () => undefined;
    const save = vi.fn(() => new Promise<never>((_, no) => (fail = no)));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { inputs, hook } = setup({ save: save as never });
    await settle();
    act(() => hook.result.current.setDraft(`  ${'x'.repeat(200)}`));
    expect([...hook.result.current.draft]).toHaveLength(140);
    let first!: Promise<void>;
    act(() => {
      first = hook.result.current.save();
    });
    await act(() => hook.result.current.save());
    expect(save).toHaveBeenCalledTimes(1);
    expect(hook.result.current.saving).toBe(true);
    await act(async () => {
      fail(new Error('disk full'));
      await first;
    });
    expect(hook.result.current.error).toBe('Not saved. Try again.');
    expect(warn).toHaveBeenCalledWith(NOT_SAVED_LOG, expect.any(Error));
    expect(hook.result.current.draft.trim()).toBe('x'.repeat(138));
    expect(inputs.triggerAction).not.toHaveBeenCalled();
  });

  it('"Pinned at <time>." when the ask has no earlier since; a note without a link goes on the running entry', async () => {
    const { deps, inputs, hook } = setup({ message: showing({ checkIn: undefined }) });
    await settle();
    act(() => hook.result.current.setDraft(' Outline done '));
    await act(() => hook.result.current.save());
    expect(deps.saveNote).toHaveBeenCalledWith(expect.objectContaining({ body: 'Outline done', timeEntryId: 'run', projectId: 'act' }));
    expect(inputs.showChip).toHaveBeenCalledWith(expect.objectContaining({ text: 'Pinned at 3:30 PM.' }));
  });

  it('composing while focused or with a fresh draft; a draft left 45 s stops the busy flag', async () => {
    const { inputs, hook } = setup();
    await settle();
    expect(hook.result.current.composing).toBe(false);
    act(() => hook.result.current.setFocused(true));
    expect(hook.result.current.composing).toBe(true);
    act(() => hook.result.current.setDraft('half a thought'));
    act(() => hook.result.current.setFocused(false));
    expect(hook.result.current.composing).toBe(true);
    act(() => vi.advanceTimersByTime(44_000));
    expect(hook.result.current.composing).toBe(true);
    act(() => vi.advanceTimersByTime(1_000));
    expect(hook.result.current.composing).toBe(false);
    // The pointer back over the card makes it fresh again.
    hook.rerender({ ...inputs, pointerOver: true });
    expect(hook.result.current.composing).toBe(true);
  });

  it('the draft belongs to its message', async () => {
    const { inputs, hook } = setup();
    await settle();
    act(() => hook.result.current.setDraft('for the first'));
    hook.rerender({ ...inputs, showing: showing({ id: 'ask-2' }) });
    expect(hook.result.current.draft).toBe('');
    hook.rerender({ ...inputs, showing: showing() });
    expect(hook.result.current.draft).toBe('for the first');
  });
});
