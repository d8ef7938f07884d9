// @vitest-environment node
// Today's timeline model of a busy day: 40 sessions, 400 app rows and a check-in every third
// session, built the way the card builds it on every minute and every change of its inputs.
import { bench, describe } from 'vitest';
import { buildSessionRecords } from '../src/services/timeline/sessionAdapter';
import { checkInSpans } from '../src/services/timeline/sessionSegmentation';
import { buildDayTimeline } from '../src/services/timeline/dayTimeline';
import { busyDay } from './yearOfReplies';

const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const data = busyDay(40, 10);
const nowMs = data.endMs + 10 * 60_000;
const records = buildSessionRecords(data.entries, data.rows, { nowMs });
const spans = checkInSpans(data.notes, records, { checkInIntervalMin: 15 });
const work = { startMinutes: 540, endMinutes: 1020 };

describe(`busy day: ${data.entries.length} sessions, ${data.rows.length} app rows, ${spans.length} check-ins`, () => {
  bench('buildDayTimeline', () => {
    buildDayTimeline({ records, spans, rows: data.rows, nowMs, today: data.day, workWindow: work });
  }, OPTIONS);
  bench('buildDayTimeline without rows', () => {
    buildDayTimeline({ records, spans, rows: null, nowMs, today: data.day, workWindow: work });
  }, OPTIONS);
});
