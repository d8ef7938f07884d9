// @vitest-environment node
// The Time reports and Focus & productivity pages' pure work over synthetic replies: the report's
// figures and tiles with the panels' series over a month, and the concept score with the app
// visits of 28 days, each against JSON.parse of the same replies.
import { bench, describe } from 'vitest';
import { conceptScore } from '../src/services/insights';
import { buildSessionRecords } from '../src/services/timeline/sessionAdapter';
import { setProjects } from '../src/newlook/data/projectModel';
import { activePercentSeries, dailySeries, mergeAppMinutes, resolveRangePreset } from '../src/newlook/data/rangeAggregates';
import { reportFigures, reportMetrics } from '../src/newlook/reports/reportModel';
import { projectTimes } from '../src/newlook/reports/panels/TimeByProject';
import { averageHourMatrix } from '../src/newlook/reports/panels/ActivityHeatmap';
import { YEAR_END, replies } from './yearOfReplies';

const projects = Array.from({ length: 8 }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '#888888', billing_method: i < 3 ? 'hourly' : 'none', rate: 50, status: 'active', created_at: '', updated_at: '',
}));
setProjects(projects);
const panelList = projects.map(({ id, name, color }) => ({ id, name, color }));

const NOW = Date.parse('2027-01-01T00:00:00Z');
const OPTIONS = { warmupIterations: 50, warmupTime: 500, time: 1500 };

// The app rows carry their entry's project, as the store writes them.
function withProjects(data: ReturnType<typeof replies>) {
  const projectOf = new Map(data.entries.map((entry) => [entry.id, (entry as { project_id?: string }).project_id]));
  const rows = data.rows.map((row) => ({ ...row, project_id: projectOf.get((row as { time_entry_id: string }).time_entry_id) }));
  return { ...data, rows, rowsText: JSON.stringify(rows) };
}

const month = withProjects(replies(31));
const monthRange = resolveRangePreset('month', YEAR_END);
const monthRecords = buildSessionRecords(month.entries, month.rows, { nowMs: NOW });

describe(`time reports, this month: ${month.entries.length} entries, ${month.rows.length} app rows`, () => {
  bench('JSON.parse of the replies', () => {
    JSON.parse(month.entriesText);
    JSON.parse(month.rowsText);
  }, OPTIONS);
  bench('report figures', () => {
    const figures = reportFigures(monthRecords, monthRange, 450);
    reportMetrics(figures, monthRange.label, 450);
    dailySeries(monthRecords, monthRange);
    activePercentSeries(monthRecords, monthRange);
    mergeAppMinutes(monthRecords);
    projectTimes(monthRecords, panelList);
    averageHourMatrix(monthRecords, monthRange);
  }, OPTIONS);
});

const last28 = withProjects(replies(28));
const last28Range = resolveRangePreset('last28', YEAR_END);
const last28Records = buildSessionRecords(last28.entries, last28.rows, { nowMs: NOW });
const visitRows = last28.rows as unknown as Parameters<typeof conceptScore>[2] extends { appRows?: infer R } ? NonNullable<R> : never;

describe(`focus & productivity, last 28 days: ${last28.entries.length} entries, ${last28.rows.length} app rows`, () => {
  bench('JSON.parse of the replies', () => {
    JSON.parse(last28.entriesText);
    JSON.parse(last28.rowsText);
  }, OPTIONS);
  bench('concept score', () => {
    conceptScore(last28Range, last28Records, { goalMinutes: 480, appRows: visitRows });
  }, OPTIONS);
});
