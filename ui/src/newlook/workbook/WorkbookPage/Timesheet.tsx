// The day's notes as timesheet rows: each note closes the period since the one before it.
import { clockLabel, durationLabel, type TimesheetRow } from '../workbookDay';
import type { ProjectLook } from './Timeline';

const EN_DASH = '\u2013';

export function Timesheet({ rows, projects }: { rows: TimesheetRow[]; projects: ReadonlyMap<string, ProjectLook> }) {
  if (rows.length === 0) return <p className="wb-empty">No notes this day yet.</p>;
  return (
    <table className="wb-sheet">
      <thead>
        <tr>
          <th scope="col">Time</th>
          <th scope="col">Period</th>
          <th scope="col">Project</th>
          <th scope="col">Type</th>
          <th scope="col">Note</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.noteId}>
            <td>{clockLabel(row.atMs)}</td>
            <td>
              {row.periodStartMs === null || row.periodSeconds === null
                ? '—'
                : `${clockLabel(row.periodStartMs)} ${EN_DASH} ${clockLabel(row.atMs)} · ${durationLabel(row.periodSeconds)}`}
            </td>
            <td>{(row.projectId && projects.get(row.projectId)?.name) || 'No project'}</td>
            <td>{row.source === 'check_in' ? 'Check-in' : 'Note'}</td>
            <td>{row.body}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
