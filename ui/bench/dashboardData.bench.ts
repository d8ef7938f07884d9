// @vitest-environment node
// The dashboard's pure aggregation over synthetic replies, against JSON.parse of the same replies
// (the bridge's own floor). Data: a year of ~3,000 time entries and ~35,000 app rows.
import { bench, describe } from 'vitest';
import { buildSessionRecords } from '../src/services/timeline/sessionAdapter';
import { dailySeries, mergeAppMinutes, sumRecords, weekdayHourMatrix } from '../src/newlook/data/rangeAggregates';
import { setProjects } from '../src/newlook/data/projectModel';
import { YEAR_END, replies } from './yearOfReplies';

setProjects(Array.from({ length: 8 }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '', billing_method: i % 3 === 0 ? 'hourly' : i % 3 === 1 ? 'fixed' : 'none',
  rate: 50 + i, status: 'active', created_at: '', updated_at: '',
})));

const NOW = Date.parse('2027-01-01T00:00:00Z');
// Enough warm-up that the first group is not measured on cold code.
const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };

for (const [label, days] of [['28 days', 28], ['year', 365]] as const) {
  const data = replies(days);
  const range = { start: data.start, end: YEAR_END };
  const records = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
  describe(`${label}: ${data.entries.length} entries, ${data.rows.length} app rows`, () => {
    bench('JSON.parse of the replies', () => {
      JSON.parse(data.entriesText);
      JSON.parse(data.rowsText);
    }, OPTIONS);
    bench('all five', () => {
      const built = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
      sumRecords(built);
      dailySeries(built, range);
      weekdayHourMatrix(built);
      mergeAppMinutes(built);
    }, OPTIONS);
    bench('buildSessionRecords', () => {
      buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
    }, OPTIONS);
    bench('sumRecords', () => void sumRecords(records), OPTIONS);
    bench('dailySeries', () => void dailySeries(records, range), OPTIONS);
    bench('weekdayHourMatrix', () => void weekdayHourMatrix(records), OPTIONS);
    bench('mergeAppMinutes', () => void mergeAppMinutes(records), OPTIONS);
  });
}
