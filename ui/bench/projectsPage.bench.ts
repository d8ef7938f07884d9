// @vitest-environment node
// The projects workspace's per-row figures for 500 projects over the dashboard benchmark's replies,
// against one sumRecords pass over the same records (goal: at most 2, by grouping once).
import { bench, describe } from 'vitest';
import { buildSessionRecords, type SessionEntry } from '../src/services/timeline/sessionAdapter';
import { filterRecords, sumRecords } from '../src/newlook/data/rangeAggregates';
import { setProjects } from '../src/newlook/data/projectModel';
import { projectRowFigures, projectRowTotals } from '../src/newlook/projects/ProjectsWorkspace/projectRows';
import { YEAR_END, replies } from './yearOfReplies';

const PROJECTS = 500;

setProjects(Array.from({ length: PROJECTS }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '', billing_method: i % 3 === 0 ? 'hourly' : i % 3 === 1 ? 'fixed' : 'none',
  rate: 50 + (i % 40), status: 'active', created_at: '', updated_at: '',
})));

// The same entries, spread over every project (a fixed stride keeps runs comparable).
function spread(entries: SessionEntry[]): SessionEntry[] {
  return entries.map((entry, i) => ({ ...entry, project_id: i % 97 === 0 ? '' : `p${(i * 7919) % PROJECTS}` }));
}

const NOW = Date.parse('2027-01-01T00:00:00Z');
const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };

for (const [label, days] of [['28 days', 28], ['year', 365]] as const) {
  const data = replies(days);
  const range = { start: data.start, end: YEAR_END };
  const records = buildSessionRecords(spread(data.entries), data.rows, { nowMs: NOW });
  describe(`${label}: ${PROJECTS} projects, ${records.length} records`, () => {
    bench('sumRecords, one pass', () => void sumRecords(records), OPTIONS);
    bench('per-row totals', () => void projectRowTotals(records), OPTIONS);
    bench('per-row totals and apps', () => void projectRowFigures(records), OPTIONS);
    bench('a filter per row', () => {
      for (let i = 0; i < PROJECTS; i++) sumRecords(filterRecords(records, range, `p${i}`));
    }, OPTIONS);
  });
}
