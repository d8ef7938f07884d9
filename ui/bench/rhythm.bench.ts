// @vitest-environment node
// The Your rhythm page's engine over 28 days of a heavy profile: the facts, the persona choice and
// the week side by side, as the page recomputes them on every change of its records, against
// JSON.parse of the same replies (the bridge's own floor).
import { bench, describe } from 'vitest';
import { buildSessionRecords } from '../src/services/timeline/sessionAdapter';
import { setProjects } from '../src/newlook/data/projectModel';
import { choosePersona, rhythmFacts, weekGlance } from '../src/services/rhythm';
import { YEAR_END, replies } from './yearOfReplies';

setProjects(Array.from({ length: 8 }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '', billing_method: 'none', rate: 0, status: 'active', created_at: '', updated_at: '',
})));

const NOW = Date.parse('2027-01-01T00:00:00Z');
const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const data = replies(28);
const records = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
// A note on every session that carries one, at its start.
const notes = data.entries.filter((entry) => entry.note).map((entry) => ({ date: entry.date_local!, noteTime: entry.start_time }));
const trackedDays = [...new Set(records.map((record) => record.date))].sort();
const projectName = (id: string) => `Project ${id}`;

describe(`28 days: ${data.entries.length} entries, ${data.rows.length} app rows, ${notes.length} notes`, () => {
  bench('JSON.parse of the replies', () => {
    JSON.parse(data.entriesText);
    JSON.parse(data.rowsText);
  }, OPTIONS);
  bench('rhythm page engine', () => {
    const facts = rhythmFacts({ records, today: YEAR_END, trackedDays, notes, projectName });
    choosePersona(facts);
    weekGlance(records, YEAR_END);
  }, OPTIONS);
  bench('rhythmFacts', () => void rhythmFacts({ records, today: YEAR_END, trackedDays, notes, projectName }), OPTIONS);
  bench('weekGlance', () => void weekGlance(records, YEAR_END), OPTIONS);
});
