// Tracked sessions as a CSV file the person saves where they like. Titles come from application
// names and session notes, so the text columns are guarded against running as spreadsheet formulas.
import { isDesktopHost } from '../platform';
import { saveFileDialog } from '../platform/fileDialogs';
import { writeExportFile } from './localDb';
import type { SessionRecord } from './timeline/sessionAdapter';

export type CsvSession = Pick<SessionRecord, 'date' | 'projectId' | 'title' | 'start' | 'end' | 'duration' | 'active' | 'idle' | 'break'>;

/** A project's name by id; an empty answer reads as Unassigned. */
export type ProjectNameLookup = (projectId: string | null | undefined) => string | null | undefined;

export interface SessionsCsvResult {
  ok: boolean;
  cancelled: boolean;
  path: string | null;
  rows: number;
  error: string | null;
}

export const DEFAULT_SESSIONS_FILE = 'zendaro-sessions.csv';
const UNASSIGNED_NAME = 'Unassigned';
const BOM = '\uFEFF';
const DOWNLOAD_RELEASE_MS = 1000;

const HEADERS = [
  'Date', 'Project', 'Session', 'Start', 'End', 'Tracked minutes', 'Active minutes', 'Idle minutes', 'Break minutes',
] as const;

// A spreadsheet runs a cell that starts with one of these as a formula.
const FORMULA_LEADS = new Set(['=', '+', '-', '@', '\t', '\r']);

export function guardFormula(value: string): string {
  return value !== '' && FORMULA_LEADS.has(value[0]!) ? `'${value}` : value;
}

const quoted = (value: string): string => `"${value.replace(/"/g, '""')}"`;

/** Whole minutes, halves up; a missing figure is 0. */
function wholeMinutes(minutes: number): string {
  return String(Number.isFinite(minutes) ? Math.floor(minutes + 0.5) : 0);
}

const noLookup: ProjectNameLookup = () => null;

/** The file's text without the byte-order mark: CR LF between rows, no break after the last. */
export function buildSessionsCsv(sessions: readonly CsvSession[], projectName: ProjectNameLookup = noLookup): string {
  const lines = [HEADERS.map(quoted).join(',')];
  for (const session of sessions) {
    const name = (session.projectId ? projectName(session.projectId) : null) || UNASSIGNED_NAME;
    const fields = [
      session.date,
      guardFormula(name),
      guardFormula(session.title ?? ''),
      session.start,
      session.end,
      wholeMinutes(session.duration),
      wholeMinutes(session.active),
      wholeMinutes(session.idle),
      wholeMinutes(session.break),
    ];
    lines.push(fields.map((field) => quoted(field ?? '')).join(','));
  }
  return lines.join('\r\n');
}

function offerDownload(text: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_RELEASE_MS);
}

/** Asks the desktop host's save dialog for a path and writes there; a plain browser downloads. */
export async function exportSessionsCsv(
  sessions: readonly CsvSession[],
  fileName: string = DEFAULT_SESSIONS_FILE,
  projectName: ProjectNameLookup = noLookup,
): Promise<SessionsCsvResult> {
  try {
    const text = BOM + buildSessionsCsv(sessions, projectName);
    if (!isDesktopHost()) {
      offerDownload(text, fileName);
      return { ok: true, cancelled: false, path: null, rows: sessions.length, error: null };
    }
    const chosen = await saveFileDialog({ defaultPath: fileName, filters: [{ name: 'CSV', extensions: ['csv'] }] });
    if (!chosen) return { ok: false, cancelled: true, path: null, rows: 0, error: null };
    const written = await writeExportFile(chosen, text);
    const path = typeof written === 'string' && written !== '' ? written : chosen;
    return { ok: true, cancelled: false, path, rows: sessions.length, error: null };
  } catch (error) {
    return { ok: false, cancelled: false, path: null, rows: 0, error: error instanceof Error ? error.message : String(error) };
  }
}
