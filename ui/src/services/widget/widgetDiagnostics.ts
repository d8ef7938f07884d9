// The widget log: the last 200 lines in memory, each also appended to the native widget.log.
import { invoke, isDesktopHost } from '../../platform';

const LIMIT = 200;
const lines: string[] = [];

export function widgetLog(text: string, now: Date = new Date()): void {
  const line = `${now.toISOString()} ${text}`;
  lines.push(line);
  if (lines.length > LIMIT) lines.splice(0, lines.length - LIMIT);
  if (isDesktopHost()) invoke('append_widget_log', { line }).catch(() => undefined);
}

export function widgetLogLines(): readonly string[] {
  return lines;
}
