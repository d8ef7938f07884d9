// The popup's owner of one focus session: the machine advanced by the clock's live seconds, its
// figures, and the actions the popup, the coach and the break requests use.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { customFocusTemplate, focusTemplateOrDefault, type FocusTemplate } from './focusPresets';
import { focusFigures, templateAsPlanned, type FocusFigures } from './focusFigures';
import type { FocusDurations } from './focusSelection';
import { FocusSessionMachine as F, type FocusClock, type FocusMachine } from './focusSessionMachine';

export interface FocusClockInput {
  seconds: number;
  entryId: string | null;
  tracking: boolean;
  now: string;
}

export interface UseFocusSessionOptions {
  templateId: string | null;
  custom?: FocusDurations | null;
  timerSpeed?: number;
  clock: FocusClockInput;
}

export interface FocusSessionValue extends FocusFigures {
  machine: FocusMachine;
  template: FocusTemplate;
  startSession(): void;
  stopSession(): void;
  startBreak(): void;
  skipBreak(): void;
  extendBreak(minutes?: unknown): void;
  /** Applies the template now in effect again, optionally dropping the break's extension. */
  configure(resetExtension: boolean): void;
}

export function focusTemplateFor(templateId: string | null, custom: FocusDurations | null | undefined): FocusTemplate {
  if (templateId === 'custom' && custom) return customFocusTemplate(custom.workMinutes, custom.breakMinutes);
  return focusTemplateOrDefault(templateId);
}

export function useFocusSession({ templateId, custom = null, timerSpeed = 1, clock }: UseFocusSessionOptions): FocusSessionValue {
  const workMinutes = custom?.workMinutes;
  const breakMinutes = custom?.breakMinutes;
  const template = useMemo(
    () => focusTemplateFor(templateId, workMinutes !== undefined && breakMinutes !== undefined ? { workMinutes, breakMinutes } : null),
    [templateId, workMinutes, breakMinutes],
  );
  const [machine, setMachine] = useState<FocusMachine>(() => F.fresh(template));
  const [startRequested, setStartRequested] = useState(false);

  const focusClock: FocusClock = useMemo(
    () => ({ seconds: clock.seconds, entryId: clock.entryId, tracking: clock.tracking, speed: Math.max(1, timerSpeed || 1), now: clock.now }),
    [clock.seconds, clock.entryId, clock.tracking, clock.now, timerSpeed],
  );
  const clockRef = useRef(focusClock);
  clockRef.current = focusClock;
  const templateRef = useRef(template);
  templateRef.current = template;

  // Advanced while rendering rather than in an effect after it: an effect would cost the popup a
  // second render and commit on every tick of the clock.
  const [tickedClock, setTickedClock] = useState(focusClock);
  if (tickedClock !== focusClock) {
    setTickedClock(focusClock);
    setMachine((m) => F.tick(m, focusClock));
  }

  const firstTemplate = useRef(true);
  useEffect(() => {
    if (firstTemplate.current) {
      firstTemplate.current = false;
      return;
    }
    setMachine((m) => F.configure(m, template));
  }, [template]);

  // A start waits for the clock to be tracking a running entry.
  useEffect(() => {
    if (!startRequested || !focusClock.tracking || !focusClock.entryId) return;
    setStartRequested(false);
    setMachine((m) => F.start(m, focusClock, templateRef.current));
  }, [startRequested, focusClock]);

  const startSession = useCallback(() => setStartRequested(true), []);
  const stopSession = useCallback(() => {
    setStartRequested(false);
    setMachine((m) => F.stop(m));
  }, []);
  const startBreak = useCallback(() => setMachine((m) => F.startBreak(m, clockRef.current)), []);
  const skipBreak = useCallback(() => setMachine((m) => F.skipBreak(m, clockRef.current)), []);
  const extendBreak = useCallback((minutes: unknown = 10) => setMachine((m) => F.extendBreak(m, clockRef.current, minutes)), []);
  const configure = useCallback((resetExtension: boolean) => setMachine((m) => F.configure(m, templateRef.current, resetExtension)), []);

  const figures = focusFigures(machine);
  return {
    ...figures,
    machine,
    template: templateAsPlanned(template, machine),
    startSession,
    stopSession,
    startBreak,
    skipBreak,
    extendBreak,
    configure,
  };
}
