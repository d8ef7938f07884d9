// The widget draws some cards from their text alone: these read the values back out of a line.
// Each pattern is the line's template with its own characters escaped, so a name holding "(",
// "+", "?" or "." matches as itself.

import { coachCopy } from './coachCopy';

const escapeText = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** A template as an anchored pattern: the first placeholder takes as little as it can, the last as much. */
export function templatePattern(template: string): { pattern: RegExp; names: string[] } {
  const names: string[] = [];
  const parts = template.split(/<(\w+)>/);
  let source = '';
  parts.forEach((part, i) => {
    if (i % 2 === 0) {
      source += escapeText(part);
      return;
    }
    names.push(part);
    source += '(.+?)';
  });
  // The last placeholder is greedy.
  const last = source.lastIndexOf('(.+?)');
  if (last >= 0) source = `${source.slice(0, last)}(.+)${source.slice(last + 5)}`;
  return { pattern: new RegExp(`^${source}$`, 's'), names };
}

function readValues(template: string, text: unknown): Record<string, string> | null {
  if (typeof text !== 'string') return null;
  const { pattern, names } = templatePattern(template);
  const match = pattern.exec(text.trim());
  if (!match) return null;
  return Object.fromEntries(names.map((name, i) => [name, match[i + 1]!]));
}

/** "6m" from "Away 6m. Keep it or drop it?". */
export function readAwayFromOffer(text: unknown): string | null {
  return readValues(coachCopy['idle-return-offer'][0]!, text)?.away ?? null;
}

/** "6m" from "Dropped 6m.". */
export function readAwayFromDropped(text: unknown): string | null {
  return readValues(coachCopy['idle-return-discarded'][0]!, text)?.away ?? null;
}

/** {app, project} from "<app> usually means <project>. Switch?". */
export function readAppSuggestion(text: unknown): { app: string; project: string } | null {
  const values = readValues(coachCopy['app-suggest'][0]!, text);
  return values ? { app: values.app!, project: values.project! } : null;
}

const DURATION = /^(?:(\d+)h)?\s*(?:(\d+)m)?$/;

/** Seconds of "<h>h <m>m", either part optional but one there; null otherwise. */
export function readDurationSeconds(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const match = DURATION.exec(text.trim());
  if (!match || (match[1] === undefined && match[2] === undefined)) return null;
  return Number(match[1] ?? 0) * 3600 + Number(match[2] ?? 0) * 60;
}
