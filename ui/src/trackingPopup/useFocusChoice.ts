// The popup's focus template choice: which preset or custom minutes are in effect, the profile's
// stored default applied once, the hand-off to the tracking context, and applying new minutes
// with the confirmation rule.

import { useCallback, useEffect, useRef, useState } from 'react';
import { customFocusTemplate, focusPresets } from '../services/tracking/focus/focusPresets';
import {
  durationsInEffect,
  presetIndexMatching,
  selectionForDurations,
  selectionFromProfile,
  templateIdInEffect,
  templateNameInEffect,
  type FocusDurations,
  type FocusProfileDefaults,
  type FocusSelection,
} from '../services/tracking/focus/focusSelection';
import { templateChangeNeedsConfirmation } from '../services/tracking/focus/focusSessionMachine';
import type { FocusSessionValue } from '../services/tracking/focus/useFocusSession';

export type FocusPart = 'focus' | 'break' | 'presets';

const DEFAULT_SELECTION: FocusSelection = { presetIndex: Math.max(0, focusPresets.findIndex((p) => p.isDefault)), custom: null };

export interface FocusChoice {
  selection: FocusSelection;
  durations: FocusDurations;
  templateId: string;
  templateName: string;
  /** The preset whose minutes are in effect, or null. */
  presetInEffect: number | null;
  templateColor: string;
  /** Applies new minutes; false when the current phase would end and the person has not confirmed. */
  apply(part: FocusPart, durations: FocusDurations, confirmed: boolean): boolean;
}

export function useFocusChoiceState(profile: FocusProfileDefaults | null | undefined) {
  const [selection, setSelection] = useState<FocusSelection>(DEFAULT_SELECTION);
  const decided = useRef(false);
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (decided.current || !profile) return;
    decided.current = true;
    const fromProfile = selectionFromProfile(profile);
    if (fromProfile) setSelection(fromProfile);
    setReady(true);
  }, [profile]);
  const choose = useCallback((next: FocusSelection) => {
    decided.current = true;
    setReady(true);
    setSelection(next);
  }, []);
  return { selection, choose, ready };
}

export function useFocusChoice(
  state: ReturnType<typeof useFocusChoiceState>,
  focus: FocusSessionValue,
  handOff: { activeTemplateId: string | null; setActiveTemplateId(id: string | null): void } | null,
): FocusChoice {
  const { selection, choose, ready } = state;
  const templateId = templateIdInEffect(selection);
  const durations = durationsInEffect(selection);
  const index = presetIndexMatching(durations);

  const activeTemplateId = handOff?.activeTemplateId ?? null;
  const setActive = handOff?.setActiveTemplateId;
  useEffect(() => {
    if (!ready || !setActive || templateId === activeTemplateId) return;
    setActive(templateId);
  }, [ready, templateId, activeTemplateId, setActive]);

  // The extension is dropped on configure unless the focus minutes changed; the session's own
  // configure on a template change keeps it, so this runs after it.
  const [resets, setResets] = useState(0);
  const pendingReset = useRef(false);
  const focusRef = useRef(focus);
  focusRef.current = focus;
  useEffect(() => {
    if (!pendingReset.current) return;
    pendingReset.current = false;
    focusRef.current.configure(true);
  }, [resets, templateId, durations.workMinutes, durations.breakMinutes]);

  const apply = useCallback(
    (part: FocusPart, next: FocusDurations, confirmed: boolean) => {
      const ignoreExtensions = part !== 'focus';
      const candidate = customFocusTemplate(next.workMinutes, next.breakMinutes);
      if (!confirmed && templateChangeNeedsConfirmation(focusRef.current.machine, candidate, ignoreExtensions)) return false;
      if (ignoreExtensions) {
        pendingReset.current = true;
        setResets((n) => n + 1);
      }
      choose(selectionForDurations(selection, next));
      return true;
    },
    [choose, selection],
  );

  return {
    selection,
    durations,
    templateId,
    templateName: templateNameInEffect(selection),
    presetInEffect: index >= 0 ? index : null,
    templateColor: focusPresets[((selection.presetIndex % 4) + 4) % 4].color,
    apply,
  };
}
