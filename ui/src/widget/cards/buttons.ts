// The buttons of a card: each action's label and glyph, the glyph-only mute at the left, and the
// primary action placed last.
import type { WidgetAction } from '../../services/widget/widgetChannel';
import { readAppSuggestion } from '../../services/coach/readBack';

export interface CardButton {
  id: string;
  label: string;
  glyph: string | null;
  primary: boolean;
  /** Drawn as its glyph alone, with the label as its accessible name and tooltip. */
  glyphOnly: boolean;
}

export interface CardButtons {
  /** The glyph-only button at the left (the suggestion's mute). */
  lead: CardButton | null;
  buttons: CardButton[];
}

export const MUTE_LABEL = 'Mute suggestions for this app';
export const SWITCH_NAME_LIMIT = 9;

const GLYPHS: Readonly<Record<string, string>> = {
  'checkin-switch': 'arrow-left-right',
  'checkin-note': 'sticky-note',
  'nudge-pick': 'folder',
  'break-extend': 'plus',
  switch: 'arrow-left-right',
};

const LABELS: Readonly<Record<string, string>> = {
  'checkin-note': 'Note',
  'idle-discard': 'Drop it',
  'idle-start-break': 'Take a break',
};

/** The first action marked primary, else the first action. */
export function primaryActionId(actions: readonly WidgetAction[]): string | null {
  return (actions.find((a) => a.tone === 'primary') ?? actions[0])?.id ?? null;
}

function switchLabel(text: string): string {
  const project = readAppSuggestion(text)?.project?.trim() ?? '';
  const chars = [...project];
  return project && chars.length <= SWITCH_NAME_LIMIT && !project.endsWith('…') ? `Switch to ${project}` : 'Switch';
}

export function cardButtons(actions: readonly WidgetAction[], text: string): CardButtons {
  const primary = primaryActionId(actions);
  let lead: CardButton | null = null;
  const rest: CardButton[] = [];
  let last: CardButton | null = null;
  for (const action of actions) {
    if (action.id === 'suggest-mute') {
      lead = { id: action.id, label: MUTE_LABEL, glyph: 'bell-off', primary: false, glyphOnly: true };
      continue;
    }
    const isPrimary = action.id === primary;
    const label = action.id === 'suggest-switch' ? switchLabel(text) : LABELS[action.id] ?? action.label;
    const button: CardButton = { id: action.id, label, glyph: isPrimary ? null : GLYPHS[action.id] ?? null, primary: isPrimary, glyphOnly: false };
    if (isPrimary) last = button;
    else rest.push(button);
  }
  return { lead, buttons: last ? [...rest, last] : rest };
}
