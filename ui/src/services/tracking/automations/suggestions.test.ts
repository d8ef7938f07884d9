import { describe, expect, it } from 'vitest';
import { AppSuggestionPrefs, SUGGEST_SNOOZE_MS, type PrefsStorage } from './appSuggestionPrefs';
import { nextDwellStreak, suggestionAppLabel, suggestionProjectLabel, type DwellStreak } from './dwellStreak';
import { SuggestionVerdict, suggestionAppName, type SuggestionInput } from './suggestionVerdict';

const NOW = 1_700_000_000_000;
const projects = [
  { id: 'cur', status: 'active' },
  { id: 'design', status: 'active' },
  { id: 'gone', status: 'archived' },
];

const input = (patch: Partial<SuggestionInput> = {}): SuggestionInput => ({
  appName: 'Figma',
  nowMs: NOW,
  muted: [],
  lastShownAtMs: null,
  affinity: { appSecondsByProject: [{ projectId: 'design', seconds: 9_000 }, { projectId: 'cur', seconds: 100 }], currentProjectSeconds: 20_000 },
  currentEntryProjectId: 'cur',
  activeProjectId: 'cur',
  projects,
  isSnoozed: () => false,
  recentlyLeft: null,
  ...patch,
});
const rows = (...pairs: Array<[string | null, number]>) => pairs.map(([projectId, seconds]) => ({ projectId, seconds }));
const verdictOf = (patch: Partial<SuggestionInput>) => {
  const decision = SuggestionVerdict(input(patch));
  return decision.kind === 'skip' ? decision.reason : `suggest ${decision.projectId}`;
};

describe('SuggestionVerdict', () => {
  it.each<[string, Partial<SuggestionInput>, string]>([
    ['a clear other project', {}, 'suggest design'],
    ['the app itself', { appName: 'Zendaro' }, 'ignored-app'],
    ['a desktop shell', { appName: 'Gnome Shell' }, 'ignored-app'],
    ['a muted app', { muted: ['Figma'] }, 'muted-app'],
    ['29 min after a shown card', { lastShownAtMs: NOW - 1_799_999 }, 'cooldown'],
    ['30 min after a shown card', { lastShownAtMs: NOW - 1_800_000 }, 'suggest design'],
    ['7,199 s of history', { affinity: { appSecondsByProject: rows(['design', 7_199]), currentProjectSeconds: 20_000 } }, 'insufficient-history'],
    ['negative seconds count as 0', { affinity: { appSecondsByProject: rows(['design', 7_199], ['x', -500], ['y', 1]), currentProjectSeconds: 20_000 } }, 'suggest design'],
    ['share 0.69', { affinity: { appSecondsByProject: rows(['design', 6_900], ['other', 3_100]), currentProjectSeconds: 20_000 } }, 'no-dominant-project'],
    ['share 0.70', { affinity: { appSecondsByProject: rows(['design', 7_000], ['other', 3_000]), currentProjectSeconds: 20_000 } }, 'suggest design'],
    ['time booked to no project never becomes one', { affinity: { appSecondsByProject: rows([null, 9_000]), currentProjectSeconds: 20_000 } }, 'no-dominant-project'],
    ['a tie goes to the earlier row', { affinity: { appSecondsByProject: rows([null, 8_000], ['design', 8_000]), currentProjectSeconds: 20_000 } }, 'no-dominant-project'],
    ['already on it (entry)', { currentEntryProjectId: 'design', activeProjectId: null }, 'already-on-project'],
    ['already on it (selected)', { activeProjectId: 'design' }, 'already-on-project'],
    ['archived project', { affinity: { appSecondsByProject: rows(['gone', 9_000]), currentProjectSeconds: 20_000 } }, 'project-inactive'],
    ['snoozed pair', { isSnoozed: (app, project) => app === 'Figma' && project === 'design' }, 'snoozed'],
    ['the project just left', { recentlyLeft: { projectId: 'design', atMs: NOW - 1_799_999 } }, 'recently-left'],
    ['left 30 min ago', { recentlyLeft: { projectId: 'design', atMs: NOW - 1_800_000 } }, 'suggest design'],
    ['a new current project', { affinity: { appSecondsByProject: rows(['design', 9_000]), currentProjectSeconds: 7_199 } }, 'current-project-new'],
    ['10 % of the current project in this app', { affinity: { appSecondsByProject: rows(['design', 18_000], ['cur', 2_000]), currentProjectSeconds: 20_000 } }, 'app-in-current-workflow'],
    ['9.99 %', { affinity: { appSecondsByProject: rows(['design', 18_000], ['cur', 1_998]), currentProjectSeconds: 20_000 } }, 'suggest design'],
    ['no project selected and none on the entry', { activeProjectId: null, currentEntryProjectId: null, affinity: { appSecondsByProject: rows(['design', 9_000]), currentProjectSeconds: 0 } }, 'current-project-new'],
  ])('%s → %s', (_label, patch, expected) => {
    expect(verdictOf(patch)).toBe(expected);
  });

  it('names apps as the segments do', () => {
    expect(suggestionAppName(' code.exe ')).toBe('Visual Studio Code');
    expect(suggestionAppName('gnome-shell')).toBe('Gnome Shell');
  });
});

describe('dwell streak', () => {
  const at = (s: number) => NOW + s * 1000;
  const sample = (status: 'active' | 'idle' | 'away', s: number, appName = 'Figma', projectKey: string | null = 'cur') => ({
    appName,
    projectKey,
    status,
    nowMs: at(s),
  });

  it('active samples add, idle keeps without adding, away ends it', () => {
    let streak: DwellStreak | null = nextDwellStreak(null, sample('active', 0));
    streak = nextDwellStreak(streak, sample('active', 15));
    streak = nextDwellStreak(streak, sample('idle', 30));
    expect(streak).toEqual({ appName: 'Figma', projectKey: 'cur', dwellMs: 15_000, lastSampleAtMs: at(30) });
    streak = nextDwellStreak(streak, sample('active', 45));
    expect(streak?.dwellMs).toBe(30_000);
    expect(nextDwellStreak(streak, sample('away', 60))).toBeNull();
  });

  it.each([
    ['another app', sample('active', 15, 'Terminal')],
    ['another project', sample('active', 15, 'Figma', 'design')],
    ['more than 60 s since the last sample', sample('active', 61)],
    ['a clock going back', sample('active', -1)],
  ])('%s starts over at 0', (_label, next) => {
    const streak = nextDwellStreak(nextDwellStreak(null, sample('active', 0)), sample('active', 0));
    expect(nextDwellStreak(streak, next)).toMatchObject({ dwellMs: 0, lastSampleAtMs: next.nowMs, appName: next.appName });
  });

  it('an ignored app has no streak', () => {
    expect(nextDwellStreak(null, sample('active', 0, 'Loginwindow'))).toBeNull();
    expect(nextDwellStreak(null, sample('active', 0, ''))).toBeNull();
  });

  it('labels the card', () => {
    expect(suggestionAppLabel('Visual Studio Code')).toBe('VS Code');
    expect(suggestionAppLabel('Libreoffice Writer')).toBe('Libreoffice…');
    expect(suggestionProjectLabel('Quarterly planning 2027')).toBe('Quarterly plann…');
  });
});

describe('AppSuggestionPrefs', () => {
  const memory = () => {
    const items = new Map<string, string>();
    const storage: PrefsStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) };
    return { items, storage };
  };

  it('"Not now" silences one app and project for 8 h; "Mute" the app', () => {
    const { storage } = memory();
    let now = NOW;
    const prefs = new AppSuggestionPrefs('u1', storage, () => now);
    prefs.snooze('Figma', 'design');
    expect(prefs.isSnoozed('Figma', 'design')).toBe(true);
    expect(prefs.isSnoozed('Figma', 'other')).toBe(false);
    expect(prefs.isSnoozed('Terminal', 'design')).toBe(false);
    now = NOW + SUGGEST_SNOOZE_MS;
    expect(prefs.isSnoozed('Figma', 'design')).toBe(false);

    prefs.mute('Figma');
    prefs.mute('Figma');
    expect(prefs.muted()).toEqual(['Figma']);
    expect(SuggestionVerdict(input({ muted: prefs.muted(), isSnoozed: (a, p) => prefs.isSnoozed(a, p) }))).toEqual({ kind: 'skip', reason: 'muted-app' });
  });

  it('keeps per user under its keys, the last shown time, and nothing without a user', () => {
    const { items, storage } = memory();
    new AppSuggestionPrefs('u1', storage, () => NOW).markShown();
    expect(items.get('zendaro:app-suggest:u1:last-shown')).toBe(String(NOW));
    expect(new AppSuggestionPrefs('u1', storage).lastShownAtMs()).toBe(NOW);
    expect(new AppSuggestionPrefs('u2', storage).lastShownAtMs()).toBeNull();
    const none = new AppSuggestionPrefs(null, storage);
    none.mute('Figma');
    none.markShown(1);
    expect([...items.keys()]).toEqual(['zendaro:app-suggest:u1:last-shown']);
  });

  it('reads unreadable values as empty and drops non-strings, stale and surplus snoozes', () => {
    const { items, storage } = memory();
    items.set('zendaro:app-suggest:u1:muted', JSON.stringify(['A', 3, null, 'B']));
    items.set('zendaro:app-suggest:u1:last-shown', '{oops');
    const snoozes: Record<string, unknown> = { stale: NOW - 1, text: 'soon' };
    for (let i = 0; i < 205; i += 1) snoozes[`app${i}::p`] = NOW + 1_000 + i;
    items.set('zendaro:app-suggest:u1:snoozes', JSON.stringify(snoozes));
    const prefs = new AppSuggestionPrefs('u1', storage, () => NOW);
    expect(prefs.muted()).toEqual(['A', 'B']);
    expect(prefs.lastShownAtMs()).toBeNull();
    const kept = prefs.snoozes();
    expect(Object.keys(kept)).toHaveLength(200);
    expect(kept).not.toHaveProperty('stale');
    expect(kept).not.toHaveProperty('text');
    expect(kept).not.toHaveProperty('app4::p');
    expect(kept).toHaveProperty('app5::p');
  });

  it('keeps only the last 100 muted apps', () => {
    const { storage } = memory();
    const prefs = new AppSuggestionPrefs('u1', storage);
    for (let i = 0; i < 102; i += 1) prefs.mute(`App ${i}`);
    const muted = prefs.muted();
    expect(muted).toHaveLength(100);
    expect(muted[0]).toBe('App 2');
    expect(muted[99]).toBe('App 101');
  });
});
