// @vitest-environment node
// The dashboard home's figures over a week of synthetic replies (homeInsights of the seven days,
// today's project slices and recent sessions), against JSON.parse of the same replies.
import { bench, describe } from 'vitest';
import { homeInsights } from '../src/services/insights';
import { buildSessionRecords } from '../src/services/timeline/sessionAdapter';
import { projectSlices, recentSessions } from '../src/newlook/home/homeModel';
import { setProjects } from '../src/newlook/data/projectModel';
import { resolveRangePreset } from '../src/newlook/data/rangeAggregates';
import { YEAR_END, replies } from './yearOfReplies';

setProjects(Array.from({ length: 8 }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '', billing_method: 'none', status: 'active', created_at: '', updated_at: '',
})));

const NOW = Date.parse('2027-01-01T00:00:00Z');
const OPTIONS = { warmupIterations: 50, warmupTime: 500, time: 1500 };
const data = replies(7);
const range = resolveRangePreset('last7', YEAR_END);
const records = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
const today = records.filter((record) => record.date === YEAR_END);
const totals: Record<string, number> = {};
for (const record of today) totals[record.projectId] = (totals[record.projectId] ?? 0) + record.duration * 60;

describe(`last 7 days: ${data.entries.length} entries, ${data.rows.length} app rows`, () => {
  bench('JSON.parse of the replies', () => {
    JSON.parse(data.entriesText);
    JSON.parse(data.rowsText);
  }, OPTIONS);
  bench('home figures', () => {
    homeInsights(records, range, 480);
    projectSlices(totals);
    recentSessions(today);
  }, OPTIONS);
  bench('homeInsights', () => void homeInsights(records, range, 480), OPTIONS);
});
