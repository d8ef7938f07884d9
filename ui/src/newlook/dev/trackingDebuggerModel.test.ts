import { describe, expect, it } from 'vitest';
import { BridgeError } from '../../platform/bridge';
import {
  FAILED_TABLE_TEXT,
  clockText,
  debuggerPills,
  initialTable,
  offeredTables,
  orderTables,
  partText,
  rowsToObjects,
  shownColumns,
  tableErrorText,
  type PillInputs,
} from './trackingDebuggerModel';

const NOW = Date.parse('2026-03-02T10:00:00Z');
const tracking: PillInputs = {
  isTracking: true,
  activityStatus: 'active',
  idleThresholdSeconds: 120,
  idleAnchorTime: NOW - 30_500,
  lastActivityTime: NOW - 7_900,
  contextSwitchesEffective: 3,
  lastContextSwitchAt: new Date(NOW - 4_000).toISOString(),
  nowMs: NOW,
};
const pill = (input: PillInputs, label: string) => debuggerPills(input).find((p) => p.label === label)?.value;

describe('debuggerPills', () => {
  it('reads each pill against the last tick while tracking', () => {
    expect(debuggerPills(tracking)).toEqual([
      { label: 'Tracking', value: 'Active' },
      { label: 'Activity state', value: 'active' },
      { label: 'Idle countdown', value: '90s' },
      { label: 'Last activity age', value: '7s ago' },
      { label: 'Rule', value: 'Active < 120s | Idle >= 120s | Away >= 180s' },
      { label: 'Context switches', value: '3' },
      { label: 'Cooldown remaining', value: '6s' },
    ]);
  });

  it.each([
    ['a switch 4 s ago', 4_000, '6s'],
    ['a switch 10 s ago', 10_000, '0s'],
    ['a switch a minute ago', 60_000, '0s'],
  ])('cooldown after %s is %s', (_what, ago, want) => {
    expect(pill({ ...tracking, lastContextSwitchAt: new Date(NOW - ago).toISOString() }, 'Cooldown remaining')).toBe(want);
  });

  it('shows double hyphens where nothing is known, and the rule whatever the state', () => {
    const idle = { ...tracking, isTracking: false };
    expect(debuggerPills(idle).map((p) => p.value)).toEqual(['Inactive', 'inactive', '--', '--', 'Active < 120s | Idle >= 120s | Away >= 180s', '--', '--']);
    expect(pill({ ...tracking, lastContextSwitchAt: undefined }, 'Cooldown remaining')).toBe('--');
    expect(pill({ ...tracking, lastActivityTime: 0 }, 'Last activity age')).toBe('--');
    // The countdown stops at 0 once the threshold has passed.
    expect(pill({ ...tracking, idleAnchorTime: NOW - 500_000 }, 'Idle countdown')).toBe('0s');
    expect(pill({ ...tracking, idleThresholdSeconds: 300 }, 'Rule')).toBe('Active < 300s | Idle >= 300s | Away >= 360s');
  });
});

describe('time formats', () => {
  it.each([
    [0, '00:00:00', '0s'],
    [3, '00:00:03', '3s'],
    [123, '00:02:03', '2m 3s'],
    [3723, '01:02:03', '1h 2m 3s'],
  ])('%i seconds: counter %s, entry part %s', (seconds, counter, part) => {
    expect(clockText(seconds)).toBe(counter);
    expect(partText(seconds)).toBe(part);
  });

  it('an absent part reads 0s', () => {
    expect(partText(undefined)).toBe('0s');
    expect(partText(null)).toBe('0s');
  });
});

describe('table browser', () => {
  it('offers time_entries first, activity_entries second, then the rest by name', () => {
    const ordered = orderTables(['projects', 'activity_entries', 'apps', 'time_entries']);
    expect(ordered).toEqual(['time_entries', 'activity_entries', 'apps', 'projects']);
    expect(initialTable(ordered)).toBe('time_entries');
    expect(initialTable(orderTables(['projects', 'apps']))).toBe('apps');
  });

  it('with no listing offers only time_entries', () => {
    expect(offeredTables([])).toEqual(['time_entries']);
    expect(initialTable([])).toBe('time_entries');
  });

  it('turns rows into objects, a missing value into empty text', () => {
    expect(rowsToObjects([{ columns: ['id', 'name', 'color'], values: ['p1', 'Writing'] }])).toEqual([{ id: 'p1', name: 'Writing', color: '' }]);
  });

  it('shows a known table\'s preferred columns that the first row has, an unknown one\'s first 8 keys', () => {
    const entry = rowsToObjects([{ columns: ['status', 'extra', 'id', 'start_time'], values: ['RUNNING', 'x', 'e1', 's'] }]);
    expect(shownColumns('time_entries', entry)).toEqual(['id', 'start_time', 'status']);
    const keys = Array.from({ length: 12 }, (_, i) => `k${i + 1}`);
    const wide = rowsToObjects([{ columns: keys, values: keys.map((k) => `${k}-value`) }]);
    expect(shownColumns('mystery', wide)).toEqual(keys.slice(0, 8));
    expect(shownColumns('mystery', [])).toEqual([]);
  });

  it('a command\'s plain-text refusal reads "Failed to load table"; another error its message', () => {
    expect(tableErrorText(new BridgeError('Debug commands are disabled in release builds.'))).toBe(FAILED_TABLE_TEXT);
    expect(tableErrorText('Debug commands are disabled in release builds.')).toBe(FAILED_TABLE_TEXT);
    expect(tableErrorText(new Error('rows were not an array'))).toBe('rows were not an array');
    expect(tableErrorText(new Error(''))).toBe(FAILED_TABLE_TEXT);
  });
});
