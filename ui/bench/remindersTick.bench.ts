// @vitest-environment node
// What the check-ins and the coach add to each second of the main window's tick: one pass of the
// check-in rule and of the coach moments at a change of the live second (check-ins on every
// 15 minutes, the coach on, a focus block running), against one buildLiveSnapshot pass, the work
// the tick does anyway. Run by bench/reminders-tick.sh.
import { bench, describe } from 'vitest';
import { coachMomentsRule } from '../src/services/coach/useCoachMoments';
import { copyText, type MomentCopyKind } from '../src/services/coach/coachCopy';
import { createMomentRotation } from '../src/services/coach/momentRotation';
import type { FocusSessionInfo } from '../src/services/debug/DebugProvider';
import { checkInRule } from '../src/services/reminders/rules/checkInRule';
import type { ReminderInputs, RuleHost } from '../src/services/reminders/rules/ruleHost';
import type { TimeEntry } from '../src/services/localDb';
import { buildLiveSnapshot, type SnapshotSource } from '../src/services/tracking/liveSnapshot';
import { systemClock } from '../src/services/tracking/clock';
import { MemoryStorage } from '../src/test/memoryStorage';

const startedAt = Date.now();
const focus: FocusSessionInfo = {
  sessionSeconds: 0,
  totalSeconds: 0,
  templateId: 'deep-work',
  workDurationSeconds: 3000,
  breakDurationSeconds: 600,
  focusElapsedSeconds: 0,
  breakElapsedSeconds: 0,
  blockCountdownSeconds: 3000,
  progress: 0,
  templateName: 'Deep Work',
  templateColor: '#8B5CF6',
  sessionState: 'work',
  isActive: true,
};
let inputs: ReminderInputs = {
  main: true,
  inDesktopShell: true,
  ready: true,
  profile: {
    id: 'profile-1',
    auth_user_id: 'user-1',
    project_check_in_enabled: true,
    project_check_in_interval_minutes: 15,
    project_check_in_choice_at: '2026-01-01T00:00:00Z',
    time_format: '12h',
  },
  isTracking: true,
  activityStatus: 'active',
  idleAnchorTime: startedAt,
  lastActivityTime: startedAt,
  idleThresholdSeconds: 120,
  entryId: 'entry-1',
  onBreak: false,
  activeProject: { id: 'project-1', name: 'Website' },
  activeTemplateId: 'deep-work',
  sessionSeconds: 0,
  entryStartMs: startedAt,
  projectIds: ['project-1', 'project-2', 'project-3'],
  todaySeconds: 0,
  productiveSeconds: 0,
  totalsDay: null,
  goalSeconds: 8 * 3600,
  focus,
};

const rotation = createMomentRotation();
const storage = new MemoryStorage();
const host: RuleHost = {
  clock: systemClock,
  inputs: () => inputs,
  // An ask every 15 minutes of the bench's seconds is delivered at once.
  send: async () => true,
  record: () => undefined,
  popupInFront: () => false,
  present: async () => true,
  line: (kind, values = {}) => copyText(kind as MomentCopyKind, values, rotation(kind)),
  storage,
  readEntries: async () => [],
  momentAllowed: () => true,
  coachAction: () => undefined,
  cancelWidget: () => undefined,
  newId: () => 'message-1',
  track: () => undefined,
  requestStart: async () => undefined,
};
const checkIns = checkInRule(host, { store: storage, randomId: () => null, dispatchNoteRequest: () => false });
const coach = coachMomentsRule(host);

const entry: TimeEntry = {
  id: 'entry-1',
  user_id: 'user-1',
  project_id: 'project-1',
  entry_type: 'work',
  date_local: '2026-01-01',
  start_time: new Date(startedAt).toISOString(),
  is_active: true,
  productive_time: 0,
  idle_time: 0,
  break_time: 0,
  context_switches_count: 0,
  template_id: 'deep-work',
  created_at: new Date(startedAt).toISOString(),
  updated_at: new Date(startedAt).toISOString(),
  synced: 0,
  sync_version: 1,
};
const events = Array.from({ length: 20 }, (_, i) => ({ type: 'mousemove', timestamp: startedAt + i * 1000, label: 'System activity detected' }));
let second = 0;
const source = (): SnapshotSource => ({
  isTracking: true,
  activityStatus: 'active',
  liveProductiveSeconds: second,
  liveIdleSeconds: 0,
  liveBreakSeconds: 0,
  liveSessionSeconds: second,
  currentEntry: entry,
  lastActivityTime: startedAt + second * 1000,
  templateBreakActive: false,
  micHoldActive: false,
  idleAnchorTime: startedAt + second * 1000,
  dailyGoalHours: 8,
  contextSwitchesRaw: 3,
  contextSwitchesEffective: 2,
  recentActivityEvents: events,
  focusSessionInfo: { ...focus, sessionSeconds: second, focusElapsedSeconds: second % 3000, blockCountdownSeconds: 3000 - (second % 3000) },
});

/** The next live second, as the tracking context hands it to the reminder engine. */
const nextSecond = () => {
  second += 1;
  const previous = inputs;
  inputs = {
    ...inputs,
    sessionSeconds: second,
    productiveSeconds: second,
    todaySeconds: second,
    focus: { ...focus, sessionSeconds: second, focusElapsedSeconds: second % 3000, blockCountdownSeconds: 3000 - (second % 3000) },
  };
  return previous;
};

const OPTIONS = { time: 1000, warmupTime: 200 };

describe('one change of the live second', () => {
  bench('check-ins and coach moments', () => {
    const previous = nextSecond();
    checkIns.update(previous);
    coach.update(previous);
  }, OPTIONS);
  bench('buildLiveSnapshot', () => {
    second += 1;
    buildLiveSnapshot(source());
  }, OPTIONS);
});
