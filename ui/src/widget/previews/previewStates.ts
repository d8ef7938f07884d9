// The still pictures of the widget, as data: one per state the widget can be in, worded and filled
// from a preview context (the person's own projects and today, else a placeholder project).
import { coachActions } from '../../services/coach/buildCoachMoment';
import { copyText, cutName as cutCopyName } from '../../services/coach/coachCopy';
import { formatTimeOfDay } from '../../services/dateKeys';
import type { Project } from '../../services/localDb';
import { cardButtons, type CardButtons } from '../cards/buttons';
import { explainingLine } from '../cards/lines';
import { CONTEXT_PROJECT_LIMIT } from '../cards/widgetContext';
import { menuRows, pinnedChip, type MenuRow, type StatusChip } from '../panels/panelRules';
import { projectColor } from '../widgetRules';

export interface PreviewProject {
  id: string;
  name: string;
  color: string;
}

export const PREVIEW_PLACEHOLDER: PreviewProject = { id: 'preview', name: 'Your project', color: '#809de0' };
export const PREVIEW_APP = 'VS Code';
export const PREVIEW_AWAY_MINUTES = 6;
export const DEFAULT_CHECK_IN_QUESTION = 'What did you do since 2:15 PM?';
export const MENU_STILL_LIMIT = 4;
export const NOTE_STILL_DRAFT = 'Outlined the intro. Examples next, after lunch.';

export interface PreviewContext {
  project: PreviewProject;
  /** The menu still's projects, at most four. */
  projects: PreviewProject[];
  /** Today's total as the pill shows it. */
  todayText: string;
  away: { label: string; fromMs: number; toMs: number };
  suggestion: { app: string; project: PreviewProject };
  /** The goal as a duration text, "8h". */
  goalText: string;
  checkIn: { enabled: boolean; intervalMinutes: number } | null;
  /** The check-in still's question; none reads as the default one. */
  question?: string | null;
  /** A line under the check-in question (Settings words the session with it). */
  checkInLine?: string | null;
  nowMs: number;
  timeFormat: unknown;
}

export interface PreviewInputs {
  /** The project being tracked, when it is a real one. */
  liveProject: PreviewProject | null;
  /** The person's active projects, in their order. */
  projects: readonly PreviewProject[];
  todayText: string;
  goalText: string;
  checkIn: { enabled: boolean; intervalMinutes: number } | null;
  question?: string | null;
  checkInLine?: string | null;
  nowMs: number;
  timeFormat: unknown;
}

const cleanProject = (p: PreviewProject): PreviewProject => ({ id: p.id, name: typeof p.name === 'string' ? p.name : '', color: projectColor(p.color) });

export function previewContext(i: PreviewInputs): PreviewContext {
  const projects = i.projects.map(cleanProject);
  const project = i.liveProject ? cleanProject(i.liveProject) : (projects[0] ?? PREVIEW_PLACEHOLDER);
  const other = projects.find((p) => p.id !== project.id) ?? project;
  const pool = projects.length > 0 ? projects : [project];
  // The widget's own menu rule: four while tracking, the tracked project among them.
  const rows = menuRows(pool.map((p) => ({ ...p, status: 'active' })) as unknown as Project[], project.id, true);
  const menu = rows.slice(0, MENU_STILL_LIMIT).map((r) => pool.find((p) => p.id === r.id)!);
  return {
    project,
    projects: menu,
    todayText: i.todayText,
    away: { label: `${PREVIEW_AWAY_MINUTES}m`, fromMs: i.nowMs - PREVIEW_AWAY_MINUTES * 60_000, toMs: i.nowMs },
    suggestion: { app: PREVIEW_APP, project: other },
    goalText: i.goalText,
    checkIn: i.checkIn,
    question: i.question ?? null,
    checkInLine: i.checkInLine ?? null,
    nowMs: i.nowMs,
    timeFormat: i.timeFormat,
  };
}

export type StillKey = 'rest' | 'hover' | 'ask' | 'away' | 'status' | 'switch' | 'note' | 'suggest' | 'goal';

export interface StillCard {
  moment: 'idle-return-offer' | 'app-suggest' | 'goal-reached';
  text: string;
  line: string | null;
  buttons: CardButtons;
}

export type StillSlot =
  | { kind: 'none' }
  | { kind: 'check-in'; question: string; line: string | null }
  | { kind: 'away'; card: StillCard; from: string; to: string; away: string; color: string }
  | { kind: 'chip'; chip: StatusChip }
  | { kind: 'menu'; rows: MenuRow[]; checkIn: { enabled: boolean; intervalMinutes: number } | null }
  | { kind: 'note'; project: string; draft: string }
  | { kind: 'suggest'; card: StillCard; app: string; project: string; color: string }
  | { kind: 'goal'; card: StillCard; goal: string };

export interface StillState {
  key: StillKey;
  title: string;
  body: string;
  /** Drawn with the pointer over it: the tools show under the pill. */
  open: boolean;
  slot: StillSlot;
}

export const STILL_TEXTS: ReadonlyArray<[StillKey, string, string]> = [
  ['rest', 'At rest', 'A quiet pill: project and today. Clicks pass through.'],
  ['hover', 'Hover', 'The pill grows into a card with Stop and Break under the project.'],
  ['ask', 'A check-in', 'Every so often while you work: what did you do? A few words become a note.'],
  ['away', 'Back from away', 'The gap you were gone, then Keep or Drop it.'],
  ['status', 'A status line', 'A few words in a chip, then it fades. Never takes a click.'],
  ['switch', 'Switch project', 'A menu with your projects, one tap each.'],
  ['note', 'Writing a note', 'Two lines, Enter to pin it. A half-typed note survives.'],
  ['suggest', 'App suggestion', 'The app, the project it usually means, one tap to switch.'],
  ['goal', 'Goal reached', 'Once a day, with the ring filled. No buttons.'],
];

function lineOf(moment: StillCard['moment'], text: string, project: string): string | null {
  return explainingLine(moment, text, { project: cutCopyName(project, CONTEXT_PROJECT_LIMIT) || project, projectKnown: true, idleMode: 'keep' });
}

function slotOf(key: StillKey, c: PreviewContext): StillSlot {
  const project = c.project.name;
  switch (key) {
    case 'rest':
    case 'hover':
      return { kind: 'none' };
    case 'ask':
      return { kind: 'check-in', question: c.question?.trim() || DEFAULT_CHECK_IN_QUESTION, line: c.checkInLine?.trim() || null };
    case 'away': {
      const text = copyText('idle-return-offer', { away: c.away.label });
      return {
        kind: 'away',
        card: { moment: 'idle-return-offer', text, line: lineOf('idle-return-offer', text, project), buttons: cardButtons(coachActions.idleReturn, text) },
        from: formatTimeOfDay(c.away.fromMs, c.timeFormat),
        to: formatTimeOfDay(c.away.toMs, c.timeFormat),
        away: `${c.away.label} away`,
        color: c.project.color,
      };
    }
    case 'status':
      return { kind: 'chip', chip: pinnedChip(c.nowMs, project, formatTimeOfDay(c.nowMs, c.timeFormat)) };
    case 'switch':
      return {
        kind: 'menu',
        rows: c.projects.map((p) => ({ id: p.id, name: p.name, color: p.color, checked: p.id === c.project.id })),
        checkIn: c.checkIn,
      };
    case 'note':
      return { kind: 'note', project: project.trim() || 'your work', draft: NOTE_STILL_DRAFT };
    case 'suggest': {
      const target = cutCopyName(c.suggestion.project.name) || 'your work';
      const text = copyText('app-suggest', { app: cutCopyName(c.suggestion.app, 12), project: target });
      return {
        kind: 'suggest',
        card: { moment: 'app-suggest', text, line: lineOf('app-suggest', text, project), buttons: cardButtons(coachActions.appSuggestion, text) },
        app: cutCopyName(c.suggestion.app, 12),
        project: target,
        color: c.suggestion.project.color,
      };
    }
    case 'goal': {
      const text = copyText('goal-reached', { total: c.goalText });
      return { kind: 'goal', card: { moment: 'goal-reached', text, line: lineOf('goal-reached', text, project), buttons: { lead: null, buttons: [] } }, goal: c.goalText };
    }
  }
}

/** The nine stills, in order. */
export function previewStills(c: PreviewContext): StillState[] {
  return STILL_TEXTS.map(([key, title, body]) => ({ key, title, body, open: key === 'hover' || key === 'switch', slot: slotOf(key, c) }));
}
