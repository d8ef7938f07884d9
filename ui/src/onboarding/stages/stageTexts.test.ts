import { describe, expect, it } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from '../model/answers';
import { notesCaption, notesFor } from './candleNotes';
import { billingTag, currencySymbol, sourceSceneText, weekCardText, workspacePreviewText } from './stageTexts';

const answers = (patch: Partial<JourneyAnswers> = {}): JourneyAnswers => ({ ...defaultAnswers('Ada', 'USD'), ...patch });

describe('source scene', () => {
  it.each([
    ['friend', 'Message', 'message', ['This is the tracker I told you about.']],
    ['google', 'Search', 'search', ['zendaro time tracker']],
    ['youtube', 'Video', 'video', []],
    ['tiktok', 'Video', 'tall-video', []],
    ['linkedin', 'Post', 'lines', []],
    ['producthunt', 'Launch', 'upvote', ['Upvote']],
    ['ai', 'Chat', 'chat', ['A time tracker that follows my apps?', 'Zendaro might fit. Here’s the link.']],
    ['newsletter', 'Email', 'mail', ['Tools we tried this week', 'A desktop time tracker worth a look.']],
    ['other', 'Link', 'lines', []],
    ['', 'Link', 'none', []],
  ] as const)('%s: the kind "%s" and its snippet', (source, kind, snippet, texts) => {
    const text = sourceSceneText(source);
    expect(text).toMatchObject({ kind, snippet, texts });
    expect(text.caption).toBe(source === '' ? 'However you found me, welcome.' : 'And here you are.');
  });
});

describe('workspace preview', () => {
  it.each([
    ['Design', 'Freelancer', 'Design', 'Clients, with hourly rates', ['Brand refresh', 'Client website', 'Design system'], true],
    ['Creator', 'Student', 'Creator', 'Courses and projects', ['Filming', 'Editing', 'Scripts'], false],
    ['Software / engineering', 'Agency / studio owner', 'Software / engineering', 'Clients, rates and projects', ['API release', 'Code review', 'Bug fixes'], true],
    ['', '', 'Made for your work', 'Pick a role and how you work', ['Your first project', 'Another project', 'One more'], false],
  ] as const)('%s, %s', (role, style, shownRole, line, projects, billable) => {
    expect(workspacePreviewText({ role, style })).toEqual({ role: shownRole, line, projects, billable });
  });
});

describe('week card', () => {
  it.each([
    ['9:00 to 16:30 on five days', '09:00', '16:30', ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'], '7.5 hours a day', '37.5h a week, across 5 days'],
    ['one hour on one day', '09:00', '10:00', ['sunday'], '1 hour a day', '1h a week, across 1 day'],
    ['no days', '09:00', '17:00', [], '8 hours a day', '0h a week, across 0 days'],
  ] as const)('%s', (_name, start, end, days, goal, week) => {
    const text = weekCardText({ start, end, days: [...days] });
    expect(text.goal).toBe(goal);
    expect(text.week).toBe(week);
  });

  it('fills a working day’s bar to the goal over 12 hours, at most full, and leaves the others empty', () => {
    const { bars } = weekCardText({ start: '06:00', end: '21:00', days: ['monday', 'wednesday'] });
    expect(bars.map((bar) => bar.letter).join('')).toBe('MTWTFSS');
    expect(bars.map((bar) => bar.fill)).toEqual([1, 0, 1, 0, 0, 0, 0]);
    expect(weekCardText({ start: '09:00', end: '15:00', days: ['monday'] }).bars[0].fill).toBe(0.5);
  });
});

describe('project tag', () => {
  it.each([
    [{ billing: 'fixed', rate: '' }, 'Fixed · $0'],
    [{ billing: 'fixed', rate: '1200.6' }, 'Fixed · $1,201'],
    [{ billing: 'hourly', rate: '' }, 'Hourly'],
    [{ billing: 'hourly', rate: '85' }, '$85/h'],
    [{ billing: 'none', rate: '' }, 'Non-billable'],
    [{ billing: 'hourly', rate: '40', currency: 'EUR' }, '€40/h'],
  ] as const)('%o → %s', (patch, tag) => {
    expect(billingTag(answers(patch))).toBe(tag);
  });

  it('takes the narrow symbol, or the code where there is none', () => {
    expect(currencySymbol('USD')).toBe('$');
    expect(currencySymbol('CAD')).toBe('$');
    expect(currencySymbol('XYZ')).toBe('XYZ');
  });
});

describe('candle notes', () => {
  it('shows the chosen frustrations, most recent first; none: all six in turn', () => {
    expect(notesFor(['focus', 'billing']).notes.map((note) => note.label)).toEqual(['Counts every client hour', 'Pulls you back when you drift']);
    expect(notesFor(['focus']).cycling).toBe(false);
    const none = notesFor([]);
    expect(none.cycling).toBe(true);
    expect(none.notes).toHaveLength(6);
    expect(notesFor(['start']).notes[0].line).toBe('Figma opened \u2014 candle lit.');
    expect(notesCaption([])).toBe('Pick what gets in the way. See how Zendaro helps.');
    expect(notesCaption(['start'])).toBe('How Zendaro helps with what you picked.');
  });
});
