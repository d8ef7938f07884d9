// Which persona names the facts: the one whose rule holds by the widest margin, and up to two more.
import { DAYS_FOR_A_NAME } from './rhythmConstants';
import type { RhythmFacts } from './rhythmFacts';
import { OWN_PERSONA, personaFor, rhythmPersonas, type Persona } from './rhythmPersonas';

export interface PersonaChoice {
  main: Persona;
  also: Persona[];
  enoughDays: boolean;
}

const MAX_MARGIN = 1;
const MAX_ALSO = 2;

/** Every persona's margin as the choice uses it: rounded to 6 decimals and capped, or null when dropped. */
export function personaMargins(facts: RhythmFacts): Array<{ id: string; margin: number | null }> {
  return rhythmPersonas.map((def) => {
    const raw = def.margin(facts);
    if (raw === null || !Number.isFinite(raw)) return { id: def.id, margin: null };
    return { id: def.id, margin: Math.min(MAX_MARGIN, Math.round(raw * 1e6) / 1e6) };
  });
}

export function choosePersona(facts: RhythmFacts): PersonaChoice {
  if (facts.days.length < DAYS_FOR_A_NAME) return { main: OWN_PERSONA, also: [], enoughDays: false };
  const holding = personaMargins(facts)
    .map((entry, order) => ({ ...entry, order }))
    .filter((entry): entry is { id: string; margin: number; order: number } => entry.margin !== null && entry.margin >= 0)
    .sort((a, b) => b.margin - a.margin || a.order - b.order);
  if (holding.length === 0) return { main: OWN_PERSONA, also: [], enoughDays: true };
  const [main, ...rest] = holding.map((entry) => personaFor(rhythmPersonas[entry.order]!, facts));
  return { main: main!, also: rest.slice(0, MAX_ALSO), enoughDays: true };
}
