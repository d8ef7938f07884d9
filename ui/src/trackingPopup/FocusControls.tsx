// Under the dial: the template caption and the two capsules with their inline editor, the row of
// presets, or the row that confirms ending the current phase.

import { Suspense, useEffect, useRef, useState } from 'react';
import { focusPresets } from '../services/tracking/focus/focusPresets';
import type { FocusDurations } from '../services/tracking/focus/focusSelection';
import { isOnBreak } from '../services/tracking/focus/focusSessionMachine';
import type { FocusSessionValue } from '../services/tracking/focus/useFocusSession';
import type { FocusChoice, FocusPart } from './useFocusChoice';
import type { EditPart } from './MinutesEditor';
import { formatCountdown, formatDuration, minutesText } from './popupFormat';
import { LaterMinutesEditor } from './popupLaterParts';

export interface FocusControlsProps {
  focus: FocusSessionValue;
  choice: FocusChoice;
  active: boolean;
}

interface Pending {
  part: FocusPart;
  durations: FocusDurations;
  phase: 'Focus' | 'Break';
  elapsed: number;
}

export function FocusControls({ focus, choice, active }: FocusControlsProps) {
  const [open, setOpen] = useState<EditPart | 'presets' | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const state = focus.machine.sessionState;
  const onBreak = active && isOnBreak(state);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (root.current && event.target instanceof Node && !root.current.contains(event.target)) setOpen(null);
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(null);
    };
    document.addEventListener('pointerdown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const run = (part: FocusPart, durations: FocusDurations, confirmed: boolean) => {
    if (choice.apply(part, durations, confirmed)) {
      setPending(null);
      setOpen(null);
      return;
    }
    const phaseBreak = isOnBreak(focus.machine.sessionState);
    setPending({ part, durations, phase: phaseBreak ? 'Break' : 'Focus', elapsed: phaseBreak ? focus.machine.breakElapsed : focus.machine.workElapsed });
    setOpen(null);
  };

  if (pending) {
    return (
      <div className="tpv2-focus" ref={root} data-tp="tp-focus-controls">
        <div className="tpv2-focus__caption">
          {pending.phase} already ran {formatDuration(pending.elapsed, true)}
        </div>
        <div className="tpv2-focus__row tpv2-confirm" data-tp="tp-control-slot tp-confirm" role="group" aria-label="Confirm finishing the current phase">
          <button type="button" className="tpv2-pill is-accent" onClick={() => run(pending.part, pending.durations, true)}>
            Finish {pending.phase === 'Break' ? 'break' : 'focus'} now
          </button>
          <button type="button" className="tpv2-pill" onClick={() => setPending(null)}>
            Keep current
          </button>
        </div>
      </div>
    );
  }

  const { workMinutes, breakMinutes } = choice.durations;
  const presetName = choice.presetInEffect !== null ? focusPresets[choice.presetInEffect].name : 'Presets';
  const countdown = formatCountdown(focus.blockCountdownSeconds);
  const focusValue = !active ? `${minutesText(workMinutes)}m` : onBreak ? (focus.machine.plannedWorkDuration !== null && focus.machine.workElapsed >= focus.machine.plannedWorkDuration ? 'Done' : 'Paused') : countdown;
  const breakValue = active && onBreak ? countdown : `${minutesText(focus.breakEditMinutes ?? breakMinutes)}m`;
  const current: EditPart | null = active ? (onBreak ? 'break' : 'focus') : null;

  const capsule = (part: EditPart, label: string, value: string) =>
    open === part ? (
      // Until its code is there, an empty editor frame holds the capsule's place.
      <Suspense key={part} fallback={<div className="tpv2-editor" data-part={part} data-tp="tp-inline-duration" aria-busy="true" />}>
        <LaterMinutesEditor
          part={part}
          start={part === 'focus' ? workMinutes : (focus.breakEditMinutes ?? breakMinutes)}
          onApply={(minutes) => run(part, part === 'focus' ? { workMinutes: minutes, breakMinutes } : { workMinutes, breakMinutes: minutes }, false)}
          onClose={() => setOpen(null)}
        />
      </Suspense>
    ) : (
      <button
        type="button"
        className={`tpv2-capsule is-${part}${current === part ? ' is-current' : ''}`}
        style={{ flexGrow: current === null ? 1 : current === part ? 1.2 : 0.8 }}
        aria-label={`Adjust ${part} duration`}
        onClick={() => setOpen(part)}
      >
        <span className="tpv2-capsule__value">{value}</span>
        <span className="tpv2-capsule__label">{label}</span>
      </button>
    );

  return (
    <div className="tpv2-focus" ref={root} data-tp="tp-focus-controls">
      <div className="tpv2-focus__caption">
        <button
          type="button"
          className="tpv2-caption-button"
          data-tp="tp-template"
          aria-label="Choose focus template"
          aria-expanded={open === 'presets'}
          onClick={() => setOpen(open === 'presets' ? null : 'presets')}
        >
          {presetName}
        </button>
      </div>
      {open === 'presets' ? (
        <div className="tpv2-focus__row tpv2-presets" data-tp="tp-control-slot tp-presets" role="group" aria-label="Focus templates">
          {focusPresets.map((p, index) => (
            <button
              key={p.id}
              type="button"
              className={`tpv2-preset${choice.presetInEffect === index ? ' is-selected' : ''}`}
              aria-pressed={choice.presetInEffect === index}
              aria-label={`${p.name}, ${p.workDuration} minutes focus, ${p.breakDuration} minutes break`}
              onClick={() => run('presets', { workMinutes: p.workDuration ?? 25, breakMinutes: p.breakDuration ?? 5 }, false)}
            >
              <span className="tpv2-preset__name">{p.name}</span>
              <span className="tpv2-preset__minutes">
                {p.workDuration} / {p.breakDuration}
              </span>
            </button>
          ))}
        </div>
      ) : (
        <div className="tpv2-focus__row" data-tp="tp-control-slot tp-capsule-view">
          {capsule('focus', 'Focus', focusValue)}
          {capsule('break', 'Break', breakValue)}
        </div>
      )}
    </div>
  );
}
