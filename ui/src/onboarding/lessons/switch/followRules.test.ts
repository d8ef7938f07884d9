import { describe, expect, it } from 'vitest';
import {
  ANOTHER_APP,
  EMPTY_FOLLOW,
  awaySeconds,
  caughtRows,
  caughtTime,
  followReducer,
  iconAddressFor,
  namesWithoutIcon,
  reopenedFollow,
  shortAppName,
  switchView,
  type FollowEvent,
  type FollowState,
} from './followRules';

const T0 = 1_000_000;

/** Runs events; a sample of `trip: 0` goes to whatever trip is open. */
function run(events: FollowEvent[], start: FollowState = EMPTY_FOLLOW): FollowState {
  return events.reduce((state, event) => {
    if (event.type === 'sample' && event.trip === 0) return followReducer(state, { ...event, trip: state.away?.id ?? -1 });
    return followReducer(state, event);
  }, start);
}

const leave = (at: number): FollowEvent => ({ type: 'leave', at: T0 + at });
const back = (at: number): FollowEvent => ({ type: 'return', at: T0 + at });
const sample = (at: number, app: string | null): FollowEvent => ({ type: 'sample', at: T0 + at, trip: 0, app });
const pick = (at: number, name: string, mark: string): FollowEvent => ({ type: 'pick', at: T0 + at, name, mark });
const samples = (from: number, to: number, app: string | null) => {
  const out: FollowEvent[] = [];
  for (let at = from; at < to; at += 1000) out.push(sample(at, app));
  return out;
};

describe('followReducer', () => {
  const cases: { name: string; events: FollowEvent[]; apps: { app: string; ms: number; known: boolean; mark?: string | null }[]; trips: number; awayMs?: number }[] = [
    { name: 'away 1.5 s records nothing', events: [leave(0), sample(1000, 'Figma'), back(1500)], apps: [], trips: 0 },
    { name: '10 s with only this window sampled records nothing', events: [leave(0), ...samples(1000, 10000, 'zendaro'), back(10000)], apps: [], trips: 0 },
    {
      name: '10 s unreadable is "Another app" for 10 s',
      events: [leave(0), ...samples(1000, 10000, null), ...samples(1500, 9000, ''), back(10000)],
      apps: [{ app: ANOTHER_APP, ms: 10000, known: false }],
      trips: 1,
      awayMs: 10000,
    },
    {
      name: '10 s in Figma then 3 s in VS Code: Figma from the leave, then VS Code',
      events: [leave(0), ...samples(1000, 10000, 'figma'), ...samples(10000, 13000, 'code'), back(13000)],
      apps: [
        { app: 'Figma', ms: 10000, known: true },
        { app: 'Code', ms: 3000, known: true },
      ],
      trips: 1,
      awayMs: 13000,
    },
    {
      name: 'two visits of one app with only an unreadable sample between are merged',
      events: [leave(0), sample(1000, 'Slack'), sample(4000, 'Slack'), sample(5000, 'dock'), sample(5000, 'Slack'), sample(8000, 'Slack'), back(9000)],
      apps: [{ app: 'Slack', ms: 9000, known: true }],
      trips: 1,
    },
    {
      name: 'a dock pick then leaving: the pick up to the leave, then the trip',
      events: [pick(0, 'VS Code', 'vscode'), leave(4000), ...samples(5000, 9000, 'Figma'), back(9000)],
      apps: [
        { app: 'VS Code', ms: 4000, known: true, mark: 'vscode' },
        { app: 'Figma', ms: 5000, known: true },
      ],
      trips: 1,
    },
    {
      name: 'a sample after the first one opens its visit at the sample, not at the leave',
      events: [leave(0), sample(1000, null), sample(3000, 'Notion'), back(6000)],
      apps: [{ app: 'Notion', ms: 3000, known: true }],
      trips: 1,
    },
  ];
  it.each(cases)('$name', ({ events, apps, trips, awayMs }) => {
    const state = run(events);
    expect(state.apps).toEqual(apps.map((a) => ({ mark: null, ...a })));
    expect(state.trips).toBe(trips);
    expect(state.away).toBeNull();
    if (awayMs !== undefined) expect(state.lastTrip?.awayMs).toBe(awayMs);
  });

  it('reads "Welcome back" seconds off the whole trip', () => {
    const state = run([leave(0), ...samples(1000, 10000, 'Figma'), ...samples(10000, 13000, 'VS Code'), back(13000)]);
    expect(awaySeconds(state.lastTrip!.awayMs)).toBe(13);
    expect(switchView(state, true)).toBe('back');
  });

  it('ignores a second leave, a pick while away, and samples of another trip', () => {
    let state = run([leave(0), leave(3000), pick(3500, 'Figma', 'figma')]);
    expect(state.away?.leftAt).toBe(T0);
    expect(state.picked).toBeNull();
    const stale = state.away!.id - 1;
    state = followReducer(state, { type: 'sample', at: T0 + 4000, trip: stale, app: 'Slack' });
    expect(state.away?.current).toBeNull();
    expect(followReducer(EMPTY_FOLLOW, back(5000))).toBe(EMPTY_FOLLOW);
  });

  it('drops an open trip when the lesson opens again, and keeps what was counted', () => {
    const counted = run([leave(0), ...samples(1000, 5000, 'Figma'), back(5000), leave(6000), sample(7000, 'Slack')]);
    const reopened = reopenedFollow(counted);
    expect(reopened.away).toBeNull();
    expect(reopened.apps).toEqual(counted.apps);
    expect(reopened.trips).toBe(1);
    expect(reopenedFollow(null)).toEqual(EMPTY_FOLLOW);
    expect(reopenedFollow({ nonsense: true })).toEqual(EMPTY_FOLLOW);
  });

  it('cancel closes the open pick and drops the trip', () => {
    const picked = run([pick(0, 'Chrome', 'chrome')]);
    expect(switchView(picked, true)).toBe('tracking');
    const cancelled = followReducer(picked, { type: 'cancel', at: T0 + 2500 });
    expect(cancelled.picked).toBeNull();
    expect(cancelled.apps).toEqual([{ app: 'Chrome', ms: 2500, known: true, mark: 'chrome' }]);
    expect(switchView(cancelled, false)).toBe('idle');
    expect(followReducer(run([leave(0)]), { type: 'cancel', at: T0 + 5000 }).away).toBeNull();
  });

  it('a new pick closes the open one', () => {
    const state = run([pick(0, 'Chrome', 'chrome'), pick(3000, 'Slack', 'slack')]);
    expect(state.apps).toEqual([{ app: 'Chrome', ms: 3000, known: true, mark: 'chrome' }]);
    expect(state.picked?.name).toBe('Slack');
  });
});

describe('the caught list', () => {
  it('shows the last 4 rows with the open pick running', () => {
    let state = EMPTY_FOLLOW;
    for (let i = 0; i < 4; i += 1) state = run([pick(i * 1000, `App ${i}`, 'figma')], state);
    const rows = caughtRows(state, T0 + 5500);
    expect(rows.map((r) => r.app)).toEqual(['App 0', 'App 1', 'App 2', 'App 3']);
    expect(rows[3]).toMatchObject({ open: true, ms: 2500 });
    state = run([pick(6000, 'App 4', 'figma')], state);
    expect(caughtRows(state, T0 + 6000).map((r) => r.app)).toEqual(['App 1', 'App 2', 'App 3', 'App 4']);
  });

  it.each([
    [0, '0:00'],
    [7_900, '0:07'],
    [65_000, '1:05'],
    [3_599_999, '59:59'],
    [3_600_000, '1h 00m'],
    [3_900_000, '1h 05m'],
    [Number.NaN, '0:00'],
  ])('writes %s ms as %s', (ms, text) => {
    expect(caughtTime(ms)).toBe(text);
  });

  it('shortens long app names for the toast', () => {
    expect(shortAppName('Visual Studio Code')).toBe('VS Code');
    expect(shortAppName('Google Chrome')).toBe('Chrome');
    expect(shortAppName('A Very Long Application Name')).toBe('A Very Long Appli…');
  });
});

describe('icon addresses', () => {
  const dir = '/home/me/.local/share/Zendaro/profiles/u1/app_icons';
  it.each([
    ['00ab', true],
    ['../x', false],
    ['ABC', false],
    ['12345678901234567', false],
    ['', false],
  ])('key %j is used: %s', (key, used) => {
    const address = iconAddressFor([{ app_name: 'Figma', icon_key: key }], dir, 'Figma');
    if (used) expect(decodeURIComponent(address ?? "")).toContain(`/app_icons/${key}.png`);
    else expect(address).toBeNull();
  });

  it('needs the icons folder and the app row', () => {
    expect(iconAddressFor([{ app_name: 'Figma', icon_key: '00ab' }], null, 'Figma')).toBeNull();
    expect(iconAddressFor([{ app_name: 'Slack', icon_key: '00ab' }], dir, 'Figma')).toBeNull();
  });

  it('looks up known entries only, once per name', () => {
    const entries = [
      { app: 'Figma', ms: 1, known: true, mark: null },
      { app: 'Figma', ms: 2, known: true, mark: null },
      { app: ANOTHER_APP, ms: 3, known: false, mark: null },
      { app: 'VS Code', ms: 4, known: true, mark: 'vscode' },
      { app: 'Slack', ms: 5, known: true, mark: null },
    ];
    expect(namesWithoutIcon(entries, { Slack: 'x' })).toEqual(['Figma']);
  });
});
