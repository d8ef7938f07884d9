// The twelve named patterns: each with its published rule, the margin by which it holds over the
// facts (none when it cannot be measured) and the evidence it quotes.
import { formatMinutesShort } from '../../newlook/data/rangeAggregates';
import { WINDOW_DAYS } from './rhythmConstants';
import type { RhythmFacts } from './rhythmFacts';
import { clockText, oneDecimal, percent, roundTo5 } from './rhythmMath';

type Margin = number | null;

export const above = (x: number | null, t: number, w: number): Margin => (x === null ? null : (x - t) / w);
export const below = (x: number | null, t: number, w: number): Margin => (x === null ? null : (t - x) / w);
export const strictlyBelow = (x: number | null, t: number, w: number): Margin => (x === null || x >= t ? null : (t - x) / w);

/** The smallest part, or none when a part is none or negative. A part that is not finite (a ratio
 * over zero days) makes the whole unmeasurable, so it is dropped rather than passed through. */
export function allOf(...parts: Margin[]): Margin {
  let least = Infinity;
  for (const part of parts) {
    if (part === null || part < 0) return null;
    if (!Number.isFinite(part)) return Number.NaN;
    least = Math.min(least, part);
  }
  return least;
}

export interface Persona {
  id: string;
  name: string;
  signature: string;
  rule: string | null;
  evidence: string;
  art: string | null;
}

interface PersonaDef {
  id: string;
  name: string;
  signature: string;
  rule: string;
  margin: (f: RhythmFacts) => Margin;
  evidence: (f: RhythmFacts) => string;
}

const tracked = (f: RhythmFacts) => f.days.length;
const start = (f: RhythmFacts) => clockText(roundTo5(f.medianStart ?? 0));
const stretch = (f: RhythmFacts) => formatMinutesShort(f.medianStretch ?? 0);
const rounded = (value: number | null) => Math.round(value ?? 0);

export const rhythmPersonas: readonly PersonaDef[] = [
  {
    id: 'early-riser',
    name: 'Early Riser',
    signature: 'First light, first work.',
    rule: 'Your typical first start is before 08:00.',
    margin: (f) => strictlyBelow(f.medianStart, 480, 120),
    evidence: (f) => `Your days usually begin around ${start(f)}.`,
  },
  {
    id: 'night-owl',
    name: 'Night Owl',
    signature: 'The quiet hours are yours.',
    rule: 'At least 30% of your active time falls between 20:00 and 04:00.',
    margin: (f) => above(f.nightShare, 0.3, 0.3),
    evidence: (f) => `${percent(f.nightShare)}% of your active time falls between 20:00 and 04:00.`,
  },
  {
    id: 'late-starter',
    name: 'Late Starter',
    signature: 'A slow start, a strong afternoon.',
    rule: 'Your typical first start is 11:00 or later, and at least 55% of your active time comes after 14:00.',
    margin: (f) => allOf(above(f.medianStart, 660, 120), above(f.afternoonShare, 0.55, 0.45)),
    evidence: (f) => `You usually begin around ${start(f)}, and ${percent(f.afternoonShare)}% of your active time comes after 14:00.`,
  },
  {
    id: 'morning-peaker',
    name: 'Morning Peaker',
    signature: 'Most of the work before noon.',
    rule: 'At least 55% of your active time comes between 04:00 and 12:00.',
    margin: (f) => above(f.morningShare, 0.55, 0.45),
    evidence: (f) => `${percent(f.morningShare)}% of your active time comes before 12:00.`,
  },
  {
    id: 'split-shifter',
    name: 'Split-Shifter',
    signature: 'Two halves, with room in between.',
    rule: 'On at least half your tracked days, your work comes in two parts with two hours or more between them, each part at least a quarter of the day.',
    margin: (f) => above(f.splitDays / tracked(f), 0.5, 0.5),
    evidence: (f) => `On ${f.splitDays} of ${tracked(f)} days your work came in two parts, with two hours or more between them.`,
  },
  {
    id: 'deep-diver',
    name: 'Deep Diver',
    signature: 'One thing, all the way down.',
    rule: 'Your typical stretch runs 45 minutes or more, and 45-minute stretches show up on at least 60% of your days.',
    margin: (f) => allOf(above(f.medianStretch, 45, 45), above(f.deepDays / tracked(f), 0.6, 0.4)),
    evidence: (f) => `Your typical stretch runs ${stretch(f)}, and ${f.deepDays} of ${tracked(f)} days held one of 45 minutes or more.`,
  },
  {
    id: 'sprinter',
    name: 'Sprinter',
    signature: 'Short bursts, many of them.',
    rule: 'Your typical stretch runs 25 minutes or less, with at least 4 stretches on a typical day.',
    margin: (f) => allOf(below(f.medianStretch, 25, 25), above(f.stretchesPerDay, 4, 4)),
    evidence: (f) => `Your typical stretch runs ${stretch(f)}, about ${rounded(f.stretchesPerDay)} of them a day.`,
  },
  {
    id: 'pacer',
    name: 'Pacer',
    signature: 'Work, pause, repeat.',
    rule: 'Your typical stretch runs 30 to 75 minutes, and on at least 70% of your days no stretch runs past 90 minutes.',
    margin: (f) => allOf(above(f.medianStretch, 30, 45), below(f.medianStretch, 75, 45), above(f.pacedDays / tracked(f), 0.7, 0.3)),
    evidence: (f) => `You pause about every ${stretch(f)}, and on ${f.pacedDays} of ${tracked(f)} days no stretch ran past 90 minutes.`,
  },
  {
    id: 'steady-keeper',
    name: 'Steady Keeper',
    signature: 'Same fire, most days.',
    rule: 'You track on at least 80% of weekdays, and at least 80% of those days land within 90 minutes of your usual day.',
    margin: (f) => allOf(above(f.weekdaysTracked / f.weekdaysPossible, 0.8, 0.2), above(f.steadyWeekdays / f.weekdaysTracked, 0.8, 0.2)),
    evidence: (f) =>
      `You tracked ${f.weekdaysTracked} of ${f.weekdaysPossible} weekdays, and ${f.steadyWeekdays} of them landed within 90 minutes of your usual ${formatMinutesShort(f.medianWeekdayTotal ?? 0)}.`,
  },
  {
    id: 'clockwork',
    name: 'Clockwork',
    signature: 'Same start, give or take.',
    rule: 'Over at least 7 tracked days, half your days begin within 30 minutes of each other.',
    margin: (f) => below(f.startSpread, 30, 30),
    evidence: (f) => `Half your days begin within ${Math.max(1, Math.round(f.startSpread ?? 0))} minutes of each other, around ${start(f)}.`,
  },
  {
    id: 'juggler',
    name: 'Juggler',
    signature: 'Many projects, one day.',
    rule: 'A typical day holds 3 projects or more, or 4 project changes or more.',
    margin: (f) => {
      const larger = Math.max(above(f.projectsPerDay, 3, 3) ?? -1, above(f.projectChangesPerDay, 4, 4) ?? -1);
      return larger < 0 ? null : larger;
    },
    evidence: (f) => `A typical day holds ${oneDecimal(f.projectsPerDay)} projects and ${rounded(f.projectChangesPerDay)} project changes.`,
  },
  {
    id: 'single-tracker',
    name: 'Single-Tracker',
    signature: 'One project, front and centre.',
    rule: 'One project holds at least 75% of your tracked time, with about one project a day.',
    margin: (f) => allOf(above(f.topProject ? f.topProject.share : null, 0.75, 0.25), below(f.projectsPerDay, 1.2, 1.2)),
    evidence: (f) => `${f.topProject?.name ?? 'One project'} holds ${percent(f.topProject?.share ?? 0)}% of your tracked time.`,
  },
];

export const OWN_PERSONA: Persona = Object.freeze({
  id: 'own',
  name: 'Your own rhythm',
  signature: 'No single pattern stands out yet.',
  rule: null,
  evidence: `None of the twelve patterns holds over your last ${WINDOW_DAYS} days. That is a rhythm too.`,
  art: null,
});

/** The persona as the page shows it, with its evidence filled in from the facts. */
export function personaFor(def: PersonaDef, facts: RhythmFacts): Persona {
  return { id: def.id, name: def.name, signature: def.signature, rule: def.rule, evidence: def.evidence(facts), art: null };
}
