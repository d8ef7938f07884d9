// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  AUTO_START_COOLDOWN_MS,
  AutoStartRuleMatcher as M,
  baseName,
  nameKey,
  pathForm,
  type AutoStartRule,
  type AutoStartState,
  type FrontmostWindow,
} from './autoStartRuleMatcher';
import { autoStartNoticeProject, autoStartProjectId } from './autoStartProject';

const rule = (id: string, app_name: string, exe_path: string | null = null, extra: Partial<AutoStartRule> = {}): AutoStartRule => ({
  id,
  app_name,
  exe_path,
  trigger_enabled: true,
  project_id: `p-${id}`,
  ...extra,
});
const win = (app_name: string, exe_path: string | null = null): FrontmostWindow => ({ app_name, exe_path });

/** Polls every 5 s from `from` to `to` (inclusive) and answers the state and the last decision. */
function polls(state: AutoStartState, rules: AutoStartRule[], window: FrontmostWindow | null, from: number, to: number) {
  let { state: next, decision } = M.evaluate(state, { nowMs: from, rules, window, isTracking: false, surfaceActive: true });
  for (let t = from + 5_000; t <= to; t += 5_000) {
    ({ state: next, decision } = M.evaluate(next, { nowMs: t, rules, window, isTracking: false, surfaceActive: true }));
  }
  return { state: next, decision };
}

describe('path forms', () => {
  it.each([
    ['  "C:\\Program Files\\App\\app.exe"  ', 'c:/program files/app/app.exe'],
    ['\\\\?\\UNC\\server\\share\\x.exe', '//server/share/x.exe'],
    ['\\\\?\\unc\\server\\x.exe', '//server/x.exe'],
    ['\\\\?\\C:\\x.exe', 'c:/x.exe'],
    ['\\\\.\\C:\\x.exe', 'c:/x.exe'],
    ['/Applications/Foo.app///', '/applications/foo.app'],
    ['/', '/'],
    ['  ""  ', ''],
    [null, ''],
  ])('%j → %j', (raw, form) => {
    expect(pathForm(raw)).toBe(form);
  });

  it('base names and name keys', () => {
    expect(baseName('/usr/share/code/code')).toBe('code');
    expect(baseName('c:\\x\\Y.EXE')).toBe('y.exe');
    expect(nameKey('  Foo.APP ')).toBe('foo');
    expect(nameKey('app.exe.exe')).toBe('app.exe');
  });
});

describe('rule match', () => {
  it.each<[string, AutoStartRule, FrontmostWindow | null, boolean]>([
    ['same path', rule('a', '', '/usr/bin/gedit'), win('Gedit', '/usr/bin/gedit'), true],
    ['executable inside a .app rule', rule('a', '', '/Applications/Foo.app'), win('x', '/Applications/Foo.app/Contents/MacOS/foo'), true],
    ['a sibling of the bundle is not inside it', rule('a', '', '/Applications/Foo.app'), win('x', '/Applications/Foo.apps/bar'), false],
    ['"Foo.app" without a path vs app name "foo"', rule('a', 'Foo.app'), win('foo'), true],
    ['rule name vs window base name', rule('a', 'gedit'), win('Text Editor', '/usr/bin/gedit'), true],
    ['/usr/bin/code vs /usr/share/code/code by base name', rule('a', '', '/usr/bin/code'), win('Code', '/usr/share/code/code'), true],
    ['different app', rule('a', 'gedit', '/usr/bin/gedit'), win('Firefox', '/usr/lib/firefox/firefox'), false],
    ['paths differ, names agree', rule('a', 'Firefox', '/opt/firefox/firefox-bin'), win('firefox', '/usr/lib/firefox/firefox-esr'), true],
    ['trigger off', rule('a', 'gedit', null, { trigger_enabled: false }), win('gedit'), false],
    ['no window', rule('a', 'gedit'), null, false],
    ['empty rule name and path', rule('a', '  '), win(''), false],
  ])('%s', (_label, r, w, expected) => {
    expect(M.matches(r, w)).toBe(expected);
  });

  it.each([
    win('Zendaro', '/usr/bin/zendaro'),
    win('loginwindow'),
    win('ScreenSaverEngine'),
    win('Window Server'),
    win('LockApp', 'C:\\Windows\\SystemApps\\LockApp.exe'),
    ...['xscreensaver', 'light-locker', 'gnome-screensaver', 'xfce4-screensaver', 'i3lock', 'xsecurelock', 'slock'].map((b) =>
      win('anything', `/usr/bin/${b}`),
    ),
  ])('the app itself, login windows and lockers never fire: %o', (window) => {
    const everything = [rule('a', window.app_name, window.exe_path), rule('b', 'anything')];
    const { decision } = polls(M.initial(), everything, window, 0, 60_000);
    expect(decision).toEqual({ kind: 'idle', reason: 'no-foreground' });
  });
});

describe('evaluation', () => {
  const gedit = rule('g', 'gedit', '/usr/bin/gedit');
  const code = rule('c', 'code', '/usr/bin/code');
  const inGedit = win('Gedit', '/usr/bin/gedit');
  const inCode = win('Code', '/usr/share/code/code');
  const elsewhere = win('Terminal', '/usr/bin/xterm');

  it('fires after 30 s of holding, waiting before', () => {
    expect(polls(M.initial(), [gedit], inGedit, 0, 25_000).decision).toEqual({ kind: 'waiting', ruleId: 'g', remainingMs: 5_000 });
    expect(polls(M.initial(), [gedit], inGedit, 0, 30_000).decision).toEqual({ kind: 'fire', rule: gedit });
  });

  it('two matched rules in turn restart the hold', () => {
    const { state } = polls(M.initial(), [gedit, code], inGedit, 0, 20_000);
    const switched = polls(state, [gedit, code], inCode, 25_000, 50_000);
    expect(switched.decision).toEqual({ kind: 'waiting', ruleId: 'c', remainingMs: 5_000 });
    expect(polls(switched.state, [gedit, code], inCode, 55_000, 55_000).decision).toEqual({ kind: 'fire', rule: code });
  });

  it('polls 100 s apart never fire; a clock going back forgets the candidate', () => {
    let state = M.initial();
    for (const t of [0, 100_000, 200_000]) {
      const out = M.evaluate(state, { nowMs: t, rules: [gedit], window: inGedit, isTracking: false, surfaceActive: true });
      expect(out.decision.kind).toBe('waiting');
      state = out.state;
    }
    const back = polls(M.initial(), [gedit], inGedit, 100_000, 125_000);
    const out = M.evaluate(back.state, { nowMs: 140_000 - 100_000, rules: [gedit], window: inGedit, isTracking: false, surfaceActive: true });
    expect(out.decision).toEqual({ kind: 'waiting', ruleId: 'g', remainingMs: 30_000 });
  });

  it.each([
    ['tracking', { isTracking: true, surfaceActive: true }],
    ['inactive-surface', { isTracking: false, surfaceActive: false }],
  ])('idle "%s" drops the candidate', (reason, flags) => {
    const { state } = polls(M.initial(), [gedit], inGedit, 0, 25_000);
    const out = M.evaluate(state, { nowMs: 30_000, rules: [gedit], window: inGedit, ...flags });
    expect(out.decision).toEqual({ kind: 'idle', reason });
    expect(out.state.candidate).toBeNull();
  });

  it('the latest-changed rule (first in the list) wins', () => {
    const older = rule('old', 'gedit');
    const newer = rule('new', '', '/usr/bin/gedit');
    expect(polls(M.initial(), [newer, older], inGedit, 0, 30_000).decision).toEqual({ kind: 'fire', rule: newer });
  });

  it('after an auto-start and a manual stop: silent in the same app, another rule after leaving, the first after 30 min', () => {
    const fired = polls(M.initial(), [gedit, code], inGedit, 0, 30_000);
    let state = M.fireStarted(fired.state, 'g');
    expect(M.evaluate(state, { nowMs: 35_000, rules: [gedit, code], window: inGedit, isTracking: true, surfaceActive: true }).decision).toEqual({
      kind: 'idle',
      reason: 'tracking',
    });
    state = M.manualStop(state, 60_000);
    expect(state.cooldowns).toEqual({ g: 60_000 + AUTO_START_COOLDOWN_MS });
    expect(polls(state, [gedit, code], inGedit, 65_000, 600_000).decision).toEqual({ kind: 'idle', reason: 'latched' });

    // leaving to an app no rule matches clears the "*" latch
    state = polls(state, [gedit, code], elsewhere, 65_000, 70_000).state;
    expect(state.latch).toBeNull();
    expect(polls(state, [gedit, code], inGedit, 75_000, 300_000).decision).toEqual({ kind: 'idle', reason: 'cooldown' });
    expect(polls(state, [gedit, code], inCode, 75_000, 105_000).decision).toEqual({ kind: 'fire', rule: code });

    const later = polls(state, [gedit, code], inGedit, 60_000 + AUTO_START_COOLDOWN_MS, 60_000 + AUTO_START_COOLDOWN_MS + 30_000);
    expect(later.decision).toEqual({ kind: 'fire', rule: gedit });
    expect(later.state.cooldowns).toEqual({});
  });

  it('a rule latch lasts until no rule or another rule matches', () => {
    const state = M.fireStarted(polls(M.initial(), [gedit, code], inGedit, 0, 30_000).state, 'g');
    // the session ended some other way (project switch, idle discard): the latch stays
    expect(polls(state, [gedit, code], inGedit, 35_000, 100_000).decision).toEqual({ kind: 'idle', reason: 'latched' });
    const moved = polls(state, [gedit, code], inCode, 35_000, 35_000);
    expect(moved.state.latch).toBeNull();
    expect(moved.decision.kind).toBe('waiting');
  });

  it('a sleep stop latches everything without a cooldown', () => {
    const state = M.suspendStop(M.fireStarted(polls(M.initial(), [gedit], inGedit, 0, 30_000).state, 'g'));
    expect(state).toMatchObject({ latch: '*', autoStartedRuleId: null, cooldowns: {} });
  });

  it('a manual start forgets which rule started the session, so its stop sets no cooldown', () => {
    const state = M.manualStart(M.fireStarted(polls(M.initial(), [gedit], inGedit, 0, 30_000).state, 'g'));
    expect(M.manualStop(state, 40_000)).toMatchObject({ cooldowns: {}, latch: '*' });
  });

  it('editing a rule clears its cooldown and latch; other rules and a "*" latch stay', () => {
    const base: AutoStartState = { ...M.initial(), cooldowns: { g: 9e12, c: 9e12 }, latch: 'g', candidate: { ruleId: 'g', sinceMs: 1 } };
    const off = { ...gedit, trigger_enabled: false };
    const edited = M.rulesReloaded(base, [gedit, code], [off, code]);
    expect(edited).toMatchObject({ cooldowns: { c: 9e12 }, latch: null, candidate: null });
    expect(M.rulesReloaded({ ...base, latch: '*' }, [gedit, code], [code]).latch).toBe('*');
    expect(M.rulesReloaded(base, [gedit, code], [{ ...gedit }, { ...code }])).toBe(base);
    // switched off and on again: the reload in between already cleared it
    const back = M.rulesReloaded(edited, [off, code], [gedit, code]);
    expect(polls(back, [gedit, code], inGedit, 0, 30_000).decision).toEqual({ kind: 'fire', rule: gedit });
  });

  it('cooldowns of removed rules are dropped at the next poll', () => {
    const state: AutoStartState = { ...M.initial(), cooldowns: { gone: 9e12, g: 9e12 } };
    expect(M.evaluate(state, { nowMs: 0, rules: [gedit], window: elsewhere, isTracking: false, surfaceActive: true }).state.cooldowns).toEqual({
      g: 9e12,
    });
  });
});

describe('auto-start project and notice', () => {
  const projects = [
    { id: 'live', name: 'Client work', status: 'active' },
    { id: 'old', name: 'Old', status: 'archived' },
  ];
  it.each([
    ['live', 'sel', 'live'],
    ['old', 'sel', 'sel'],
    ['missing', null, null],
    [null, 'sel', 'sel'],
  ])('rule project %s with %s selected → %s', (ruleProject, selected, expected) => {
    expect(autoStartProjectId(ruleProject, projects, selected)).toBe(expected);
  });

  it('names the chosen, else the selected, else "this project", cut to 16', () => {
    expect(autoStartNoticeProject({ id: 'a', name: ' A fairly long project name ' }, null)).toBe('A fairly long p…');
    expect(autoStartNoticeProject({ id: 'a', name: 'Exactly sixteen!' }, null)).toBe('Exactly sixteen!');
    expect(autoStartNoticeProject({ id: 'a', name: 'Something else x' }, null)).toBe('Something else x');
    expect(autoStartNoticeProject({ id: 'a', name: 'Write the thing up' }, null)).toBe('Write the thing…');
    expect(autoStartNoticeProject(null, { id: 's', name: 'Selected' })).toBe('Selected');
    expect(autoStartNoticeProject(null, null)).toBe('this project');
  });
});
