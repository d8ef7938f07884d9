// What a plan card says: how the lane's tracked sessions cover the planned item (covered, tracked,
// over, missed), and its label, time text, checklist rows and accessible name. Pure.
import { formatClockTextRange, formatHHMM, type TimeFormat } from '../../../services/dateKeys';
import type { PlanTask } from '../../../services/localDb/plan';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { minuteToIso, type MinuteRange } from '../planGeometry';

const MINUTE_MS = 60_000;
/** Over-runs shorter than this are noise, not worth a word on the card. */
export const OVER_SHOWN_MINUTES = 5;
export const UNCATEGORIZED = 'Uncategorized';
const CHECKLIST_HEAD_PX = 50;
const CHECKLIST_ROW_PX = 20;

/** A tracked session of the lane as the plan layer reads it. */
export interface Cover {
  startMs: number;
  endMs: number;
  projectId: string | null;
}

export interface CoverFacts {
  covered: boolean;
  /** Whole minutes of the item's own project's sessions inside the item. */
  tracked: number;
  /** Whole minutes of those same sessions before the item's start or after its end. */
  over: number;
  missed: boolean;
}

export interface CoveredItem {
  startMs: number;
  endMs: number;
  projectId: string | null;
}

/** How the covers meet one item; `nowMs` decides whether an untouched item is missed. */
export function coverOf(item: CoveredItem, covers: readonly Cover[], nowMs: number): CoverFacts {
  let covered = false;
  let trackedMs = 0;
  let overMs = 0;
  for (const cover of covers) {
    const inside = Math.min(cover.endMs, item.endMs) - Math.max(cover.startMs, item.startMs);
    if (inside <= 0) continue;
    covered = true;
    if (item.projectId && cover.projectId !== item.projectId) continue;
    trackedMs += inside;
    // Only a session that reaches into the item runs over it; one elsewhere on the day is not "over".
    overMs += Math.max(0, item.startMs - cover.startMs) + Math.max(0, cover.endMs - item.endMs);
  }
  return {
    covered,
    tracked: Math.round(trackedMs / MINUTE_MS),
    over: Math.round(overMs / MINUTE_MS),
    missed: !covered && item.endMs < nowMs,
  };
}

/** How much of the card fills from the bottom, in percent. */
export function fillPercent(facts: CoverFacts, plannedMinutes: number): number {
  if (!facts.covered || plannedMinutes <= 0) return 0;
  return Math.min(100, (facts.tracked / plannedMinutes) * 100);
}

/** The range's start and end on the lane's day, in the profile's time format. */
export function rangeTimeText(day: string, range: MinuteRange, format: TimeFormat): string {
  const start = formatHHMM(Date.parse(minuteToIso(day, range.startMinute)));
  const end = formatHHMM(Date.parse(minuteToIso(day, range.endMinute)));
  return formatClockTextRange(start, end, format);
}

export interface ChecklistRow {
  key: string;
  text: string;
  done: boolean;
  more: boolean;
}

/** "<done> of <n> done", or nothing for an empty checklist. */
export function checklistSummary(tasks: readonly PlanTask[]): string | null {
  if (tasks.length === 0) return null;
  const done = tasks.filter((task) => Boolean(task.doneAt)).length;
  return `${done} of ${tasks.length} done`;
}

/** The checklist rows a card of this height has room for, the last one "+<n> more" when short. */
export function checklistRows(tasks: readonly PlanTask[], cardHeight: number): ChecklistRow[] {
  const fit = Math.max(0, Math.floor((cardHeight - CHECKLIST_HEAD_PX) / CHECKLIST_ROW_PX));
  const row = (task: PlanTask): ChecklistRow => ({ key: task.id, text: task.title, done: Boolean(task.doneAt), more: false });
  if (tasks.length <= fit) return tasks.map(row);
  // Not even the "more" row fits.
  if (fit === 0) return [];
  const shown = tasks.slice(0, fit - 1).map(row);
  return [...shown, { key: 'more', text: `+${tasks.length - shown.length} more`, done: false, more: true }];
}

export interface CardTextInput {
  title: string;
  projectName: string;
  timeText: string;
  plannedMinutes: number;
  facts: CoverFacts;
  /** A calendar item's checklist; empty for a task. */
  checklist: readonly PlanTask[];
}

export interface CardText {
  label: string;
  /** A calendar item's status line. */
  status: string;
  accessibleName: string;
}

export function cardText({ title, projectName, timeText, plannedMinutes, facts, checklist }: CardTextInput): CardText {
  const trimmed = title.trim();
  const label = trimmed || projectName;
  const summary = checklistSummary(checklist);
  const overShown = facts.over >= OVER_SHOWN_MINUTES;
  let status: string;
  if (facts.covered) {
    status = `${formatMinutesShort(facts.tracked)} of ${formatMinutesShort(plannedMinutes)}`;
    if (overShown) status += ` · +${formatMinutesShort(facts.over)}`;
    if (summary) status += ` · ${summary}`;
  } else if (facts.missed) {
    status = 'Missed';
  } else {
    status = timeText;
  }
  let name = `${label}, ${projectName}, ${timeText}`;
  if (facts.covered) {
    name += `, ${formatMinutesShort(facts.tracked)} tracked`;
    if (overShown) name += `, ${formatMinutesShort(facts.over)} over`;
  }
  if (summary) name += `, ${summary}`;
  name += `. ${facts.missed ? 'Missed' : 'Planned'}. Press Enter to edit.`;
  return { label, status, accessibleName: name };
}

/** A real project's name; "Uncategorized" for no project or the pseudo-project. */
export function cardProjectName(project: { id: string; name: string; status?: string } | null | undefined): string {
  if (!project || project.status === 'unassigned' || project.id === 'unassigned') return UNCATEGORIZED;
  return project.name;
}
