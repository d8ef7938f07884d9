// The focus pattern the session store shows, and its short and long texts.
import { FREEFORM_TECHNIQUE, type Technique } from './liveTypes';
import type { FocusSessionInfo, FocusTemplate } from './trackingInput';

const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

// A length that is not a positive number counts as none: a zero-minute template would otherwise
// divide the block by zero.
function lengthOf(fromInfo: unknown, templateMinutes: unknown): number | null {
  if (positive(fromInfo)) return fromInfo;
  if (fromInfo === null) return null;
  return positive(templateMinutes) ? templateMinutes * 60 : null;
}

export function resolveTechnique(
  templates: readonly FocusTemplate[],
  activeTemplateId: string | null,
  info: FocusSessionInfo | null,
): Technique {
  const template =
    templates.find((t) => t.id === activeTemplateId) ?? templates.find((t) => t.isDefault) ?? templates[0] ?? null;
  const workSeconds = lengthOf(info?.workDurationSeconds, template?.workDuration);
  const breakSeconds = lengthOf(info?.breakDurationSeconds, template?.breakDuration);
  const label = workSeconds !== null && breakSeconds !== null ? `${workSeconds / 60} / ${breakSeconds / 60}` : 'Freeform';
  return {
    id: info?.templateId || template?.id || FREEFORM_TECHNIQUE.id,
    name: info?.templateName || template?.name || FREEFORM_TECHNIQUE.name,
    label,
    workSeconds,
    breakSeconds,
    color: info?.templateColor || template?.color || FREEFORM_TECHNIQUE.color,
  };
}

/** 45s, 90m, 2h, 2h 5m. */
export function durationText(seconds: number): string {
  if (seconds < 60) return `${Math.round(seconds)}s`;
  const minutes = Math.round(seconds / 60);
  if (minutes < 120) return `${minutes}m`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m ? `${h}h ${m}m` : `${h}h`;
}

function longDuration(seconds: number): string {
  return durationText(seconds).replace(/(\d+)h/, '$1 h').replace(/(\d+)m$/, '$1 min').replace(/(\d+)s$/, '$1 s');
}

export function techniqueShort(technique: Technique, onBreak: boolean): string {
  const { workSeconds: work, breakSeconds: rest } = technique;
  if (onBreak) return rest !== null ? `${durationText(rest)} break` : 'Break';
  if (work !== null && rest !== null) return `${durationText(work)} focus · ${durationText(rest)} break`;
  if (work !== null) return `${durationText(work)} focus`;
  return 'Freeform';
}

export function techniqueLong(technique: Technique, onBreak: boolean): string {
  const { workSeconds: work, breakSeconds: rest, name } = technique;
  const parts: string[] = [];
  if (onBreak) {
    if (rest !== null) parts.push(`${longDuration(rest)} break`);
  } else {
    if (work !== null) parts.push(`${longDuration(work)} focus`);
    if (work !== null && rest !== null) parts.push(`${longDuration(rest)} break`);
  }
  const plainName = name.trim() !== '' && !/^\d+\s*\/\s*\d+$/.test(name.trim());
  if (!parts.length) return name.trim() || 'Freeform';
  return plainName ? `${name.trim()}: ${parts.join(', ')}` : parts.join(', ');
}
