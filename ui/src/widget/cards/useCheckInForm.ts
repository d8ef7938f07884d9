// The check-in form's state: the draft per message, the previous answer, focus and staleness (the
// widget is busy while someone composes), the save, and the window taking typing while it shows.
import { useCallback, useEffect, useRef, useState } from 'react';
import { getCurrentWindow, isDesktopHost } from '../../platform';
import { createWorkbookNote, getWorkbookNotesRange } from '../../services/localDb';
import type { ShowingMessage } from '../inbox/widgetInbox';
import type { StatusChip } from '../panels/panelRules';
import {
  DRAFT_STALE_MS,
  NOT_SAVED_LOG,
  NOT_SAVED_TEXT,
  capDraft,
  checkInNote,
  composing,
  pinnedCheckInChip,
  readCheckInLink,
  triedChip,
} from './checkInForm';
import { readPreviousAnswer } from './prefill';

export interface CheckInFormDeps {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  readNotes: typeof getWorkbookNotesRange;
  saveNote: typeof createWorkbookNote;
  /** The window may take the keyboard: the window manager then gives it on a click in the input. */
  acceptFocus(accept: boolean): void;
}

export const pageCheckInDeps: CheckInFormDeps = {
  now: () => Date.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
  readNotes: getWorkbookNotesRange,
  saveNote: createWorkbookNote,
  acceptFocus: (accept) => {
    if (!isDesktopHost()) return;
    void getCurrentWindow().setAcceptFocus(accept).catch(() => undefined);
  },
};

export interface CheckInFormInputs {
  /** The showing message when it is drawn as the form, else null. */
  showing: ShowingMessage | null;
  runningEntryId: string | null;
  activeProjectId: string | null;
  tracking: boolean;
  timeFormat: unknown;
  pointerOver: boolean;
  triggerAction(actionId: string): void;
  showChip(chip: StatusChip): void;
}

export interface CheckInFormView {
  messageId: string | null;
  draft: string;
  previous: string | null;
  saving: boolean;
  error: string | null;
  /** Someone is composing: the widget is busy and the card's lifetime holds. */
  composing: boolean;
  setDraft(text: string): void;
  setFocused(focused: boolean): void;
  save(): Promise<void>;
}

export function useCheckInForm(inputs: CheckInFormInputs, deps: CheckInFormDeps = pageCheckInDeps): CheckInFormView {
  const d = useRef(deps);
  d.current = deps;
  const live = useRef(inputs);
  live.current = inputs;
  const drafts = useRef(new Map<string, string>());
  const previousAnswers = useRef(new Map<string, string | null>());
  const [, redraw] = useState(0);
  const [focused, setFocusedState] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [lastTouch, setLastTouch] = useState(() => deps.now());
  const [stale, setStale] = useState(false);
  const savingRef = useRef(false);

  const message = inputs.showing?.message ?? null;
  const id = message?.id ?? null;
  const draft = id ? drafts.current.get(id) ?? '' : '';
  const previous = id ? previousAnswers.current.get(id) ?? null : null;

  const touch = useCallback(() => {
    setLastTouch(d.current.now());
    setStale(false);
  }, []);

  // A new form: the window may take typing while it shows; the previous answer is read once.
  const receivedAt = inputs.showing?.receivedAt ?? null;
  useEffect(() => {
    if (!id || receivedAt === null) return;
    setError(null);
    touch();
    d.current.acceptFocus(true);
    if (!previousAnswers.current.has(id)) {
      previousAnswers.current.set(id, null);
      const link = readCheckInLink(live.current.showing?.message.checkIn);
      const target = {
        arrivalMs: receivedAt,
        entryId: link ? link.entryId : live.current.runningEntryId,
        projectId: link ? link.projectId : live.current.activeProjectId,
      };
      void readPreviousAnswer(d.current.readNotes, target).then((answer) => {
        previousAnswers.current.set(id, answer);
        redraw((n) => n + 1);
      });
    }
    return () => {
      // Turned off, the window manager hands the keyboard back to the window the person was in.
      d.current.acceptFocus(false);
      setFocusedState(false);
    };
  }, [id, receivedAt, touch]);

  // The pointer over the card keeps the draft fresh.
  useEffect(() => {
    if (inputs.pointerOver) touch();
  }, [inputs.pointerOver, touch]);

  // A draft left alone goes stale: the widget is no longer busy for it.
  const blank = draft.trim() === '';
  useEffect(() => {
    if (!id || blank || focused || inputs.pointerOver || stale) return;
    const left = Math.max(0, lastTouch + DRAFT_STALE_MS - d.current.now());
    const timer = d.current.setTimeout(() => setStale(true), left);
    return () => d.current.clearTimeout(timer);
  }, [id, blank, focused, inputs.pointerOver, stale, lastTouch]);

  const setDraft = useCallback(
    (text: string) => {
      const at = live.current.showing?.message.id;
      if (!at) return;
      drafts.current.set(at, capDraft(text));
      touch();
      redraw((n) => n + 1);
    },
    [touch],
  );

  const setFocused = useCallback(
    (on: boolean) => {
      setFocusedState(on);
      touch();
    },
    [touch],
  );

  const save = useCallback(async () => {
    const now = live.current;
    const showing = now.showing;
    if (!showing || savingRef.current) return;
    const at = showing.message.id;
    const body = (drafts.current.get(at) ?? '').trim() || previousAnswers.current.get(at) || '';
    if (!body) return;
    const link = readCheckInLink(showing.message.checkIn);
    if (showing.message.preview) {
      drafts.current.delete(at);
      now.triggerAction('checkin-noted');
      now.showChip(triedChip(d.current.now()));
      return;
    }
    savingRef.current = true;
    setSaving(true);
    setError(null);
    try {
      await d.current.saveNote(
        checkInNote(body, {
          arrivalMs: showing.receivedAt,
          link,
          runningEntryId: now.runningEntryId,
          activeProjectId: now.activeProjectId,
          tracking: now.tracking,
        }),
      );
      drafts.current.delete(at);
      live.current.triggerAction('checkin-noted');
      live.current.showChip(pinnedCheckInChip(d.current.now(), link, showing.receivedAt, live.current.timeFormat));
    } catch (failure) {
      console.warn(NOT_SAVED_LOG, failure);
      setError(NOT_SAVED_TEXT);
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }, []);

  const activity = { draft, focused, pointerOver: inputs.pointerOver, lastTouchMs: lastTouch, nowMs: stale ? lastTouch + DRAFT_STALE_MS : lastTouch };
  return {
    messageId: id,
    draft,
    previous,
    saving,
    error,
    composing: id !== null && composing(activity),
    setDraft,
    setFocused,
    save,
  };
}
