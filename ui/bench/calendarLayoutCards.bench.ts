// @vitest-environment node
// The calendar's session cards as the page works them out when its week changes: a week of 600
// sessions laid out lane by lane, and the week's sessions enriched with 400 check-in notes.
import { bench, describe } from 'vitest';
import { addDaysToKey, dateKeyStartMs } from '../src/services/dateKeys';
import type { SessionRecord } from '../src/services/timeline/sessionAdapter';
import { checkInSpans } from '../src/services/timeline/sessionSegmentation';
import { timeFrame } from '../src/newlook/calendar/planGeometry';
import { enrichSessions, layoutSessionCards, maxShortMs } from '../src/newlook/calendar/grid/sessionCards';

const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const WEEK = Array.from({ length: 7 }, (_, i) => addDaysToKey('2026-06-08', i));
const SESSIONS = 600;
const NOTES = 400;
const MIN = 60_000;

// 600 sessions over the week, 07:00 to 21:00, 1 to 50 minutes long, some overlapping and some
// short runs; a note every one and a half sessions, most of them check-ins.
let seed = 11;
const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31);
const perDay = Math.ceil(SESSIONS / WEEK.length);
const records: SessionRecord[] = Array.from({ length: SESSIONS }, (_, i) => {
  const date = WEEK[i % WEEK.length]!;
  const slot = Math.floor(i / WEEK.length);
  const startMs = dateKeyStartMs(date) + (420 + (slot * 840) / perDay + random() * 4) * MIN;
  const minutes = i % 5 === 0 ? 2 : 1 + Math.floor(random() * 50);
  const id = `s${i}`;
  return {
    id, entryId: id, date, projectId: `p${i % 9}`, title: `Session ${i}`, start: '', end: '', duration: minutes, active: minutes * 0.8, idle: minutes * 0.2,
    break: 0, apps: [{ id: 'code', name: 'Code', minutes, tracked: minutes }], segments: [], entryType: 'work', isLive: false, startMs, endMs: startMs + minutes * MIN,
  };
});
const notes = Array.from({ length: NOTES }, (_, i) => {
  const home = records[Math.floor((i * SESSIONS) / NOTES)]!;
  return { id: `n${i}`, noteTime: new Date(home.endMs - MIN).toISOString(), source: i % 4 === 0 ? 'note' : 'check_in', timeEntryId: home.entryId, projectId: home.projectId, text: `Note ${i}` };
});
const spans = checkInSpans(notes, records, { checkInIntervalMin: 15 });
const names = (id: string) => `Project ${id}`;
const enriched = enrichSessions(records, names, spans);
const lanes = WEEK.map((date) => ({ date, sessions: enriched.filter((s) => s.date === date) }));
const frame = timeFrame(enriched, []);
const maxShort = maxShortMs('week', frame);

describe(`session cards: ${SESSIONS} sessions of a week, ${NOTES} notes`, () => {
  bench('layoutSessionCards, a week', () => {
    for (const lane of lanes) layoutSessionCards(lane.sessions, frame, lane.date, maxShort);
  }, OPTIONS);
  bench('enrichSessions, 400 notes', () => void enrichSessions(records, names, spans), OPTIONS);
  bench('checkInSpans and enrichSessions', () => void enrichSessions(records, names, checkInSpans(notes, records, { checkInIntervalMin: 15 })), OPTIONS);
});
