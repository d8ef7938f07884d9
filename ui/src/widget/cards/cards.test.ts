import { afterEach, describe, expect, it, vi } from 'vitest';
import { ARRIVAL, CONTEXT, EVERY_MOMENT, MOMENT_FIXTURES, messageFor } from './cards.fixtures';
import { MUTE_LABEL, cardButtons } from './buttons';
import { checkInNote, composing, draftStale, pinnedCheckInChip, primaryButton } from './checkInForm';
import { appLetter, findGlyphRow, glyphAddress, glyphSources } from './glyph';
import { explainingLine } from './lines';
import { PREFILL_FAILED_LOG, previousAnswer, readPreviousAnswer } from './prefill';
import { messageLook } from './presentation';
import { cardVisual, weekBars } from './visuals';
import { barSteps } from './LifetimeBar';
import { colorLookup, expectedSecondsAt, widgetContext } from './widgetContext';

afterEach(() => vi.restoreAllMocks());

describe('each moment as main sends it', () => {
  it('the fixture covers every moment', () => {
    expect(MOMENT_FIXTURES.map((f) => f.moment).sort()).toEqual([...EVERY_MOMENT].sort());
  });

  it.each(MOMENT_FIXTURES)('$moment: $look, its line and visual', ({ moment, look, badge, line, visual }) => {
    const message = messageFor(moment);
    const drawn = messageLook(message);
    expect(drawn.kind).toBe(look);
    if (badge) expect(drawn).toMatchObject({ badge });
    expect(explainingLine(message.moment, message.text, CONTEXT)).toBe(line);
    expect(cardVisual(message, CONTEXT, ARRIVAL)?.kind ?? null).toBe(visual);
  });
});

describe('the look', () => {
  const bare = (over: Record<string, unknown>) => ({ moment: null, actions: [], text: 'x', ...over }) as Parameters<typeof messageLook>[0];

  it.each([
    ['"Dropped 6m." confirms a drop: accent', bare({ moment: 'idle-return-offer', text: 'Dropped 6m.' }), { kind: 'toast', icon: 'check', tone: 'accent' }],
    ['"Kept. Back to it.": productive', bare({ moment: 'idle-return-offer', text: 'Kept. Back to it.' }), { kind: 'toast', icon: 'check', tone: 'productive' }],
    ['no moment: the flame toast', bare({}), { kind: 'toast', icon: 'flame', tone: 'accent' }],
    ['an unknown moment: the flame toast', bare({ moment: 'fireworks' }), { kind: 'toast', icon: 'flame', tone: 'accent' }],
    ['no moment with actions: a Zendaro card', bare({ actions: [{ id: 'a', label: 'A' }] }), { kind: 'card', badge: 'Zendaro', tone: 'accent' }],
    ['a toast moment with actions is a card', bare({ moment: 'working-glance', actions: [{ id: 'a', label: 'A' }] }), { kind: 'card', badge: 'Zendaro', icon: 'flame' }],
    ['a check-in without actions is its card', bare({ moment: 'check-in' }), { kind: 'card', badge: 'Check-in' }],
  ])('%s', (_, message, want) => {
    expect(messageLook(message)).toMatchObject(want);
  });

  it('where the window cannot take typing a check-in is a card like any other', () => {
    expect(messageLook(messageFor('check-in'), false)).toMatchObject({ kind: 'card', badge: 'Check-in', tone: 'focus' });
  });
});

describe('the buttons', () => {
  const labels = (moment: Parameters<typeof messageFor>[0], over = {}) => {
    const m = messageFor(moment, over);
    const b = cardButtons(m.actions, m.text);
    return { lead: b.lead, shown: b.buttons.map((x) => [x.label, x.glyph, x.primary]) };
  };

  it('the primary comes last, with no glyph; the others keep theirs', () => {
    expect(labels('check-in').shown).toEqual([
      ['Skip', null, false],
      ['Switch', 'arrow-left-right', false],
      ['Note', null, true],
    ]);
    expect(labels('not-tracking').shown).toEqual([
      ['Pick project', 'folder', false],
      ['Start', null, true],
    ]);
    // No action marked primary: the first one is.
    expect(labels('idle-return-offer').shown).toEqual([
      ['Drop it', null, false],
      ['Keep', null, true],
    ]);
    expect(labels('idle').shown).toEqual([['Take a break', null, true]]);
    expect(labels('break-over').shown).toEqual([['+10 min', null, true]]);
    expect(labels('block-over').shown).toEqual([
      ['Keep going', null, false],
      ['Switch', null, true],
    ]);
  });

  it('the suggestion: the glyph-only mute at the left, "Switch to <project>" only for a short whole name', () => {
    const { lead, shown } = labels('app-suggest');
    expect(lead).toMatchObject({ id: 'suggest-mute', label: MUTE_LABEL, glyph: 'bell-off', glyphOnly: true });
    expect(shown).toEqual([
      ['Not now', null, false],
      ['Switch to Design', null, true],
    ]);
    const switchLabel = (text: string) => cardButtons(messageFor('app-suggest').actions, text).buttons.at(-1)!.label;
    expect(switchLabel('Figma usually means Designwork. Switch?')).toBe('Switch');
    expect(switchLabel('Figma usually means Design sy…. Switch?')).toBe('Switch');
    expect(switchLabel('Figma usually means Nine char. Switch?')).toBe('Switch to Nine char');
    expect(switchLabel('not a suggestion')).toBe('Switch');
  });
});

describe('the explaining lines', () => {
  const line = (moment: string, text: string, over: Partial<typeof CONTEXT> = {}) => explainingLine(moment, text, { ...CONTEXT, ...over });

  it('idle in each idle mode', () => {
    expect(line('idle', '', { idleMode: 'ask' })).toBe("Nothing pauses. When you're back, keep it or drop it.");
    expect(line('idle', '', { idleMode: 'off' })).toBe("Idle stretches come off Writing when you're back.");
    expect(line('idle', '', { idleMode: 'keep' })).toBe('Idle time stays on Writing. Nothing pauses.');
  });

  it('a cut project name takes no full stop after its "…"', () => {
    expect(line('idle', '', { project: 'A very long project name th…' })).toBe('Idle time stays on A very long project name th… Nothing pauses.');
    expect(line('not-tracking', '', { project: 'Quarterly…' })).toBe('Start picks up Quarterly…');
    expect(line('not-tracking', '', { project: 'your work', projectKnown: false })).toBe('Start lights the candle.');
  });

  it('the suggestion line reads the app back from the text, special characters and all', () => {
    expect(line('app-suggest', 'C++ (v2)? usually means a.b*. Switch?')).toBe('Three minutes in C++ (v2)? while you track Writing.');
    expect(line('app-suggest', 'a.b* usually means C++ (v2)?. Switch?')).toBe('Three minutes in a.b* while you track Writing.');
    expect(line('app-suggest', 'Figma opened.')).toBeNull();
  });

  it('none for other moments', () => {
    expect(line('working-glance', 'x')).toBeNull();
    expect(explainingLine(null, 'x', CONTEXT)).toBeNull();
  });
});

describe('the visuals', () => {
  const visual = (moment: string, text: string, over: Partial<typeof CONTEXT> = {}, week?: unknown) =>
    cardVisual({ moment, text, week }, { ...CONTEXT, ...over }, ARRIVAL);

  it('the away bar runs from arrival less the away time to the arrival', () => {
    expect(visual('idle-return-offer', 'Away 1h 5m. Keep it or drop it?')).toEqual({
      kind: 'away',
      from: '2:25 PM',
      away: '1h 5m away',
      now: '3:30 PM',
      color: '#4f7cff',
    });
    expect(visual('idle-return-offer', 'Away 5m. Keep it or drop it?', { timeFormat: '24h' })).toMatchObject({ from: '15:25', now: '15:30' });
    expect(visual('idle-return-offer', 'Back already?')).toBeNull();
  });

  it('the suggestion: the app, and the project chip in its colour, a cut name by its start', () => {
    expect(visual('app-suggest', 'Figma usually means Design. Switch?')).toEqual({ kind: 'app', app: 'Figma', project: 'Design', color: '#d14f8a' });
    expect(visual('app-suggest', 'C++ (v2)? usually means Desi…. Switch?')).toMatchObject({ app: 'C++ (v2)?', project: 'Desi…', color: '#d14f8a' });
    expect(visual('app-suggest', 'Figma usually means Other. Switch?')).toMatchObject({ color: null });
  });

  it('pacing with and without an expected value, clamped', () => {
    expect(visual('pacing-behind', '')).toEqual({ kind: 'pace', fillPct: 38, markerPct: 50, caption: '3h of the 4h expected by now' });
    expect(visual('pacing-behind', '', { expectedSeconds: null })).toEqual({ kind: 'pace', fillPct: 38, markerPct: null, caption: '3h of your 8h goal' });
    expect(visual('pacing-behind', '', { totalSeconds: 10 * 3600, expectedSeconds: 9 * 3600 })).toMatchObject({ fillPct: 100, markerPct: 100 });
    expect(visual('pacing-behind', '', { goalSeconds: 0, totalSeconds: 0, expectedSeconds: null })).toMatchObject({ fillPct: 0 });
  });

  it('the week: letters, bars scaled to 88 % of the largest, at least 6 % drawn, today highlighted', () => {
    const bars = weekBars({ seconds: [0, 3600, 7200, 0, 0, 0, 1800], today: 2, letters: 'SMTWTFS' })!;
    expect(bars.map((b) => b.letter).join('')).toBe('SMTWTFS');
    expect(bars.map((b) => b.heightPct)).toEqual([0, 44, 88, 0, 0, 0, 22]);
    expect(bars.map((b) => b.drawnPct)).toEqual([6, 44, 88, 6, 6, 6, 22]);
    expect(bars.map((b) => b.today)).toEqual([false, false, true, false, false, false, false]);
    expect(weekBars({ seconds: [0, 0, 0, 0, 0, 0, 0], today: 9 })!.map((b) => [b.heightPct, b.drawnPct, b.today])).toEqual([
      ...Array(6).fill([0, 6, false]),
      [0, 6, true],
    ]);
    expect(weekBars({ seconds: [1, 2, 3, 4, 5, 6, 7], today: 0, letters: 'LMMJV' })!.map((b) => b.letter).join('')).toBe('MTWTFSS');
  });

  it.each([
    ['six values', { seconds: [1, 2, 3, 4, 5, 6], today: 0 }],
    ['a value not finite', { seconds: [1, 2, NaN, 4, 5, 6, 7], today: 0 }],
    ['a text among them', { seconds: [1, 2, '3', 4, 5, 6, 7], today: 0 }],
    ['no week at all', undefined],
  ])('a week with %s draws no bars', (_, week) => {
    expect(visual('week', '', {}, week)).toBeNull();
  });

  it('end of day, the rings and the samples', () => {
    expect(visual('end-of-day', '')).toEqual({
      kind: 'figures',
      figures: [
        { value: '3h', label: 'tracked' },
        { value: '82%', label: 'active' },
        { value: '10m', label: 'on breaks' },
      ],
    });
    expect(visual('goal-reached', '')).toEqual({ kind: 'ring', label: '8h', tone: 'productive', unwindMs: null });
    expect(visual('break-over', '')).toEqual({ kind: 'ring', label: '5s', tone: 'break', unwindMs: 5000 });
    expect(visual('reset', '', { sessionSeconds: 20 })).toMatchObject({ label: '1m', tone: 'focus' });
    expect(visual('estimate', '')).toEqual({ kind: 'sample', sample: 'estimate' });
    expect(visual('meeting', '', { sample: false })).toBeNull();
  });
});

describe('the app glyph', () => {
  const rows = [
    { app_name: 'Visual Studio Code', icon_key: undefined },
    { app_name: 'Visual Studio Code', icon_key: '0a1b2c3d' },
    { app_name: 'Figma', icon_key: 'ffee' },
  ];

  it('a cut name matches by its start; the first row with a key is taken, else the first', () => {
    expect(findGlyphRow(rows, 'Visual Studi…')).toBe(rows[1]);
    expect(findGlyphRow(rows, 'Figma')).toBe(rows[2]);
    expect(findGlyphRow([rows[0]!], 'Visual Studio Code')).toBe(rows[0]);
    expect(findGlyphRow(rows, 'Figm')).toBeNull();
    expect(findGlyphRow(rows, '…')).toBeNull();
  });

  it('only a key of hex digits names a file; anything else falls back to the letter', () => {
    expect(glyphAddress('/home/u/icons', 'ffee')).toContain(encodeURIComponent('/home/u/icons/ffee.png'));
    expect(glyphAddress('C:\\icons', 'ffee')).toContain(encodeURIComponent('C:/icons/ffee.png'));
    for (const key of ['../x', 'FFEE', '0123456789abcdef0', '', 'a/b', 'a.png']) expect(glyphAddress('/icons', key)).toBeNull();
    expect(glyphAddress(null, 'ffee')).toBeNull();
    expect(glyphSources('Writer', { app_name: 'Writer', icon_key: '../x' }, '/icons')).toEqual({ images: [], letter: 'W' });
    expect(appLetter('  ')).toBe('?');
    expect(appLetter('ärger')).toBe('Ä');
  });

  it('a known app without a cached icon shows its built-in picture', () => {
    expect(glyphSources('Figma', null, '/icons').images).toHaveLength(1);
  });
});

describe('the check-in prefill', () => {
  const note = (body: string, at: number, over: Record<string, unknown> = {}) => ({
    body,
    source: 'check_in' as const,
    noteTime: new Date(at).toISOString(),
    ...over,
  });
  const target = { arrivalMs: ARRIVAL, entryId: 'e1', projectId: 'p1' };

  it('the latest check-in before the arrival on the entry, else the project, else any', () => {
    const notes = [
      note('on the entry', ARRIVAL - 60 * 60_000, { timeEntryId: 'e1' }),
      note('on the project', ARRIVAL - 30 * 60_000, { projectId: 'p1' }),
      note('elsewhere', ARRIVAL - 10 * 60_000, { projectId: 'p2' }),
      note('after the arrival', ARRIVAL + 60_000, { timeEntryId: 'e1' }),
      note('a manual note', ARRIVAL - 5 * 60_000, { timeEntryId: 'e1', source: 'manual' }),
      note('   ', ARRIVAL - 4 * 60_000, { timeEntryId: 'e1' }),
    ];
    expect(previousAnswer(notes, target)).toBe('on the project');
    expect(previousAnswer(notes.slice(0, 1).concat(notes.slice(2)), target)).toBe('on the entry');
    expect(previousAnswer(notes.slice(2), target)).toBe('elsewhere');
    expect(previousAnswer(notes.slice(3), target)).toBeNull();
  });

  it('reads the arrival\'s own day; a failed read prints and leaves none', async () => {
    const read = vi.fn(async () => [note('before', ARRIVAL - 1000)]);
    expect(await readPreviousAnswer(read, target)).toBe('before');
    expect(read).toHaveBeenCalledWith('2026-03-04', '2026-03-04');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await readPreviousAnswer(async () => Promise.reject(new Error('locked')), target)).toBeNull();
    expect(warn).toHaveBeenCalledWith(PREFILL_FAILED_LOG, expect.any(Error));
  });
});

describe('the check-in form rules', () => {
  it('the primary button: "Same as before" for a blank draft with a previous answer, else "Pin note"', () => {
    expect(primaryButton('', 'Outline', false)).toEqual({ kind: 'same', label: 'Same as before', accessibleLabel: 'Same as before: Outline', disabled: false });
    expect(primaryButton('  ', null, false)).toMatchObject({ kind: 'pin', disabled: true });
    expect(primaryButton('Draft', 'Outline', false)).toMatchObject({ kind: 'pin', disabled: false });
    expect(primaryButton('Draft', null, true)).toMatchObject({ kind: 'pin', disabled: true });
  });

  it('a draft goes stale 45 s after the last touch, unless focused or under the pointer', () => {
    const a = { draft: 'half', focused: false, pointerOver: false, lastTouchMs: 0, nowMs: 44_999 };
    expect([draftStale(a), composing(a)]).toEqual([false, true]);
    expect([draftStale({ ...a, nowMs: 45_000 }), composing({ ...a, nowMs: 45_000 })]).toEqual([true, false]);
    expect(composing({ ...a, nowMs: 90_000, pointerOver: true })).toBe(true);
    expect(composing({ ...a, draft: '', focused: true, nowMs: 90_000 })).toBe(true);
    expect(composing({ ...a, draft: '' })).toBe(false);
  });

  it('the note: on the message\'s entry and project, else the running entry and, while tracking, the active project', () => {
    const base = { arrivalMs: ARRIVAL, runningEntryId: 'run', activeProjectId: 'act', tracking: true };
    expect(checkInNote('Done', { ...base, link: { sinceMs: 1, entryId: 'e1', projectId: 'p1' } })).toEqual({
      body: 'Done',
      source: 'check_in',
      noteTime: new Date(ARRIVAL).toISOString(),
      timeEntryId: 'e1',
      projectId: 'p1',
    });
    expect(checkInNote('Done', { ...base, link: null })).toMatchObject({ timeEntryId: 'run', projectId: 'act' });
    expect(checkInNote('Done', { ...base, tracking: false, link: null })).toMatchObject({ projectId: null });
  });

  it('"Pinned to <range>." when the since instant lies before the arrival, else "Pinned at <time>."', () => {
    expect(pinnedCheckInChip(1, { sinceMs: ARRIVAL - 20 * 60_000, entryId: null, projectId: null }, ARRIVAL, '12h')).toMatchObject({
      text: 'Pinned to 3:10–3:30 PM.',
      icon: 'pin',
      tone: 'accent',
      durationMs: 8000,
    });
    expect(pinnedCheckInChip(1, { sinceMs: ARRIVAL - 20 * 60_000, entryId: null, projectId: null }, ARRIVAL, '24h').text).toBe('Pinned to 15:10–15:30.');
    expect(pinnedCheckInChip(1, { sinceMs: ARRIVAL, entryId: null, projectId: null }, ARRIVAL, '12h').text).toBe('Pinned at 3:30 PM.');
    expect(pinnedCheckInChip(1, null, ARRIVAL, '12h').text).toBe('Pinned at 3:30 PM.');
  });
});

describe('the widget context', () => {
  it('cuts the project, falls back to "your work" and the default colour, and reads the idle mode', () => {
    const c = widgetContext({
      activeProject: { name: 'A project with a rather long name', color: null },
      projects: [],
      sessionSeconds: 60,
      totalSeconds: 1000,
      idleSeconds: 100,
      breakSeconds: 150,
      dailyGoalHours: 0,
      profile: { prompt_discard_idle: false, auto_pause_on_idle: true },
      nowMs: ARRIVAL,
      expectedSeconds: null,
    });
    expect(c).toMatchObject({ project: 'A project with a rather lon…', projectColor: '#c77d4c', goalSeconds: 8 * 3600, activePct: 75, idleMode: 'off' });
    expect(widgetContext({ ...c, activeProject: null, projects: [], idleSeconds: 0, totalSeconds: 0, dailyGoalHours: 6, profile: null } as never)).toMatchObject({
      project: 'your work',
      projectKnown: false,
      activePct: 0,
      goalSeconds: 6 * 3600,
      idleMode: 'keep',
    });
  });

  it('the expected value from the day\'s working window', () => {
    const week = { monday: { enabled: true, start: '09:00', end: '17:00' }, sunday: { enabled: false, start: '09:00', end: '17:00' } };
    const monday = (h: number, m = 0) => new Date(2026, 2, 2, h, m).getTime();
    expect(expectedSecondsAt(week, 8 * 3600, monday(13))).toBe(4 * 3600);
    expect(expectedSecondsAt(week, 8 * 3600, monday(20))).toBe(8 * 3600);
    expect(expectedSecondsAt(week, 8 * 3600, monday(8, 59))).toBeNull();
    expect(expectedSecondsAt(week, 8 * 3600, new Date(2026, 2, 1, 13).getTime())).toBeNull();
  });

  it('a colour by exact name, or by a cut name\'s start', () => {
    const of = colorLookup([{ name: 'Design', color: '#111' }, { name: 'Dev', color: '#222' }]);
    expect([of('Design'), of('De…'), of('Dev…'), of('Desk'), of('')]).toEqual(['#111', '#111', '#222', null, null]);
  });
});

describe('the lifetime bar', () => {
  it('moves in steps of a pixel of its 300, never more than five a second', () => {
    expect([barSteps(600_000), barSteps(45_000), barSteps(8000), barSteps(100), barSteps(0)]).toEqual([300, 225, 40, 1, 1]);
  });
});
