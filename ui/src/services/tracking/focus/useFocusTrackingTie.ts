// Ties one focus session to tracking in the main window: started and stopped with the running
// entry, its break made the clock's focus break, break commands taken from the window event, each
// phase change announced, and its figures published for the snapshot and the coach.

import { useEffect, useRef } from 'react';
import type { FocusSessionInfo } from '../../debug/DebugProvider';
import { focusSessionInfo } from './focusFigures';
import { focusLifecycleType, isOnBreak, type FocusSessionState } from './focusSessionMachine';
import type { FocusSessionValue } from './useFocusSession';

export const FOCUS_ACTION_EVENT = 'candle:focus-session-action';
export const FOCUS_LIFECYCLE_EVENT = 'candle:focus-session-lifecycle';

export interface FocusLifecycleDetail {
  type: string;
  sessionState: FocusSessionState;
  templateId: string;
  templateName: string;
  workDurationMinutes: number | null;
  breakDurationMinutes: number | null;
  blockNumber: number;
  totalSessionSeconds: number;
}

export interface FocusTrackingInput {
  isTracking: boolean;
  entryId: string | null;
  dayTotalSeconds: number;
  /** The selected preset's colour. */
  templateColor: string;
  /** "custom" with custom durations, else the template's id. */
  templateIdInEffect: string;
  templateNameInEffect: string;
  setTemplateBreakActive(active: boolean): void;
  updateSessionInfo(info: FocusSessionInfo | null): void;
}

export function useFocusTrackingTie(focus: FocusSessionValue, input: FocusTrackingInput): void {
  const { isTracking, entryId, setTemplateBreakActive, updateSessionInfo } = input;
  const focusRef = useRef(focus);
  focusRef.current = focus;
  const inputRef = useRef(input);
  inputRef.current = input;

  // Start with the running entry, restart on a new one, stop with tracking.
  const entryRef = useRef<string | null>(null);
  useEffect(() => {
    const f = focusRef.current;
    if (!isTracking || !entryId) {
      entryRef.current = null;
      if (f.isActive) f.stopSession();
      return;
    }
    if (entryRef.current !== null && entryRef.current !== entryId) f.stopSession();
    if (entryRef.current !== entryId || !f.isActive) f.startSession();
    entryRef.current = entryId;
  }, [isTracking, entryId]);

  const focusBreak = isTracking && focus.isActive && isOnBreak(focus.machine.sessionState);
  useEffect(() => {
    setTemplateBreakActive(focusBreak);
  }, [focusBreak, setTemplateBreakActive]);

  useEffect(() => {
    const onAction = (event: Event) => {
      const f = focusRef.current;
      if (!f.isActive) return;
      const detail = (event as CustomEvent<{ type?: unknown; minutes?: unknown }>).detail ?? {};
      if (detail.type === 'start-break') f.startBreak();
      else if (detail.type === 'skip-break') f.skipBreak();
      else if (detail.type === 'extend-break') f.extendBreak(detail.minutes ?? 10);
      else return;
      event.preventDefault();
    };
    window.addEventListener(FOCUS_ACTION_EVENT, onAction);
    return () => window.removeEventListener(FOCUS_ACTION_EVENT, onAction);
  }, []);

  const state = focus.machine.sessionState;
  const previousState = useRef<FocusSessionState>(state);
  useEffect(() => {
    const before = previousState.current;
    previousState.current = state;
    if (before === state) return;
    const f = focusRef.current;
    if (!f.isActive && state !== 'idle') return;
    const type = focusLifecycleType(before, state);
    if (!type) return;
    const detail: FocusLifecycleDetail = {
      type,
      sessionState: state,
      templateId: inputRef.current.templateIdInEffect,
      templateName: inputRef.current.templateNameInEffect,
      workDurationMinutes: f.template.workDuration,
      breakDurationMinutes: f.template.breakDuration,
      blockNumber: f.machine.blockNumber,
      totalSessionSeconds: f.totalSessionSeconds,
    };
    window.dispatchEvent(new CustomEvent(FOCUS_LIFECYCLE_EVENT, { detail }));
  }, [state]);

  const info = focusSessionInfo(
    focus.machine,
    { id: input.templateIdInEffect, name: input.templateNameInEffect },
    input.templateColor,
    input.dayTotalSeconds,
  );
  const infoKey = JSON.stringify(info);
  useEffect(() => {
    updateSessionInfo(JSON.parse(infoKey) as FocusSessionInfo);
  }, [infoKey, updateSessionInfo]);
}
