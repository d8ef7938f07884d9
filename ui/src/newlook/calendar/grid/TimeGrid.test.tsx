import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import { dateKeyStartMs } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { checkInSpans } from '../../../services/timeline/sessionSegmentation';
import { timeFrame } from '../planGeometry';

vi.mock('../../../services/user', () => ({
  useUser: () => ({ currentUser: { time_format: '24h' }, loading: false }),
}));
vi.mock('./sessionCards', async (importOriginal) => {
  const original = await importOriginal<typeof import('./sessionCards')>();
  return { ...original, layoutSessionCards: vi.fn(original.layoutSessionCards) };
});

const { TimeGrid } = await import('./TimeGrid');
const { SessionTable } = await import('./SessionTable');
const { placeGroupPanel } = await import('./GroupPanel');
const cards = await import('./sessionCards');
const layoutSpy = vi.mocked(cards.layoutSessionCards);

const DAY = '2026-03-10';
const MIN = 60_000;
const at = (hhmm: string, day = DAY) => {
  const [h, m] = hhmm.split(':').map(Number);
  return dateKeyStartMs(day) + (h! * 60 + m!) * MIN;
};

function record(id: string, start: string, end: string, extra: Partial<SessionRecord> = {}): SessionRecord {
  const startMs = at(start, extra.date);
  const endMs = at(end, extra.date);
  const minutes = (endMs - startMs) / MIN;
  return {
    id, entryId: id, date: DAY, projectId: 'unassigned', title: `Session ${id}`, start, end, duration: minutes, active: minutes, idle: 0, break: 0,
    apps: [], segments: [], entryType: 'work', isLive: false, startMs, endMs, ...extra,
  };
}

const records = [
  record('a', '09:10', '10:40'),
  record('s1', '11:00', '11:02'),
  record('s2', '11:05', '11:07'),
  record('s3', '11:10', '11:12'),
  record('b', '13:00', '14:00'),
];
const notes = [{ id: 'n1', noteTime: new Date(at('10:40')).toISOString(), source: 'check_in', timeEntryId: 'a', text: '<i>Wrote</i> the brief' }];
const spans = checkInSpans(notes, records, { checkInIntervalMin: 30 });
const sessions = cards.enrichSessions(records, () => null, spans);
const lanes = [{ date: DAY, sessions }];
const frame = timeFrame([], []);

// jsdom lays nothing out: every element answers this box unless a test moves it.
let box = { left: 100, top: 200, right: 300, bottom: 260 };
beforeEach(() => {
  const host = new FakeHost('dashboard');
  host.commands.set('get_app_icons_dir_local', () => null);
  box = { left: 100, top: 200, right: 300, bottom: 260 };
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(() => ({ ...box, x: box.left, y: box.top, width: box.right - box.left, height: box.bottom - box.top, toJSON: () => box }) as DOMRect);
  layoutSpy.mockClear();
});
afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
});

const grid = (props: Partial<Parameters<typeof TimeGrid>[0]> = {}) => (
  <TimeGrid lanes={lanes} loading={false} frame={frame} date={DAY} today={DAY} openDrawer={() => undefined} week={false} onDate={() => undefined} spans={spans} {...props} />
);
const groupCard = () => screen.getByRole('button', { name: /^3 short sessions, / });

describe('TimeGrid', () => {
  it('labels the region, the hours and the cards, and shows text only', () => {
    render(grid());
    const region = screen.getByRole('region', { name: 'Day calendar, 09:00 to 18:00' });
    expect(within(region).getByText('09:00')).toBeTruthy();
    expect(within(region).getByText('18:00')).toBeTruthy();
    expect(screen.getByRole('button', { name: '<i>Wrote</i> the brief, Uncategorized, 10 Mar, 09:10–10:40, 1h 30m active, 1 note' })).toBeTruthy();
    expect(groupCard().getAttribute('aria-label')).toBe('3 short sessions, 11:00–11:12, 6m tracked, Uncategorized. Show them.');
    expect(groupCard().getAttribute('aria-haspopup')).toBe('dialog');
    expect(document.querySelector('i')).toBeNull();
  });

  it('lays the cards out once per lanes, frame and view: hover, the group panel and scrolling add no call', async () => {
    const { rerender } = render(grid());
    expect(layoutSpy).toHaveBeenCalledTimes(1);
    const card = screen.getByRole('button', { name: /^<i>Wrote<\/i> the brief/ });
    fireEvent.pointerEnter(card);
    await act(() => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(screen.getByRole('tooltip').textContent).toContain('Click for the session’s details');
    fireEvent.pointerLeave(card);
    fireEvent.click(groupCard(), { detail: 1 });
    expect(screen.getByRole('dialog', { name: '3 short sessions' })).toBeTruthy();
    act(() => void window.dispatchEvent(new Event('scroll')));
    rerender(grid());
    expect(layoutSpy).toHaveBeenCalledTimes(1);
    rerender(grid({ frame: timeFrame([{ startMinute: 420, wallMinutes: 30 }], []) }));
    expect(layoutSpy).toHaveBeenCalledTimes(2);
    rerender(grid({ week: true, frame: timeFrame([{ startMinute: 420, wallMinutes: 30 }], []) }));
    expect(layoutSpy).toHaveBeenCalledTimes(3);
  });

  it('shows the hover card with the notes by keyboard focus, and a press hides it', () => {
    render(grid());
    const card = screen.getByRole('button', { name: /^<i>Wrote<\/i> the brief/ });
    fireEvent.focus(card);
    const facts = screen.getByRole('tooltip');
    expect(facts.textContent).toContain('09:10–10:40 · 1h 30m');
    expect(facts.textContent).toContain('1h 30m active');
    expect(within(facts).getByText('<i>Wrote</i> the brief', { selector: '.cal-note-text' })).toBeTruthy();
    fireEvent.pointerDown(card);
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.focus(screen.getByRole('button', { name: /^No note, Uncategorized, 10 Mar, 13:00/ }));
    expect(screen.getByRole('tooltip').textContent).toContain('No note yet');
  });

  it('opens the group panel: members to the drawer, Escape back to the card, no hover card while open', () => {
    const openDrawer = vi.fn();
    render(grid({ openDrawer }));
    fireEvent.click(groupCard(), { detail: 0 });
    const panel = screen.getByRole('dialog', { name: '3 short sessions' });
    expect(groupCard().getAttribute('aria-expanded')).toBe('true');
    const members = within(panel).getAllByRole('button', { name: /Session s/ });
    expect(members).toHaveLength(3);
    // Opened by keyboard: the first member takes focus.
    expect(document.activeElement).toBe(members[0]);
    expect(panel.textContent).toContain('11:00–11:12 · 6m tracked');
    expect(members[0]!.textContent).toContain('11:00–11:02 · Uncategorized');
    fireEvent.focus(screen.getByRole('button', { name: /^No note, Uncategorized, 10 Mar, 13:00/ }));
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(groupCard());

    fireEvent.click(groupCard(), { detail: 1 });
    fireEvent.click(within(screen.getByRole('dialog')).getAllByRole('button', { name: /Session s/ })[1]!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(openDrawer).toHaveBeenCalledWith({ kind: 'session', value: expect.objectContaining({ id: 's2' }) });
  });

  it('closes the group panel when its card scrolls out of view, or on a press outside', () => {
    render(grid());
    fireEvent.click(groupCard(), { detail: 1 });
    box = { left: 100, top: -400, right: 300, bottom: -340 };
    act(() => void window.dispatchEvent(new Event('scroll')));
    expect(screen.queryByRole('dialog')).toBeNull();
    box = { left: 100, top: 200, right: 300, bottom: 260 };
    fireEvent.click(groupCard(), { detail: 1 });
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('heads each Week lane with a "Show <d Mon>" button that picks its day, today marked', () => {
    const onDate = vi.fn();
    const week = Array.from({ length: 7 }, (_, i) => `2026-03-${String(9 + i).padStart(2, '0')}`).map((date) => ({ date, sessions: [] }));
    render(grid({ lanes: week, week: true, onDate }));
    expect(screen.getByRole('region', { name: 'Week calendar, 09:00 to 18:00' })).toBeTruthy();
    const head = screen.getByRole('button', { name: 'Show 12 Mar' });
    expect(head.textContent).toBe('Thu12');
    expect(screen.getByRole('button', { name: 'Show 10 Mar' }).getAttribute('aria-current')).toBe('date');
    fireEvent.click(head);
    expect(onDate).toHaveBeenCalledWith('2026-03-12');
  });

  it('draws an empty lane while loading', () => {
    render(grid({ loading: true }));
    const region = screen.getByRole('region', { name: 'Loading your sessions' });
    expect(region.getAttribute('aria-busy')).toBe('true');
    expect(region.querySelectorAll('.cal-lane')).toHaveLength(1);
    expect(region.querySelectorAll('.cal-card')).toHaveLength(0);
  });
});

describe('group panel placement', () => {
  const viewport = { width: 1280, height: 820 };
  it.each([
    ['a narrow card: 312 px wide', { left: 100, top: 200, right: 300, bottom: 230 }, 300, { width: 312, top: 200, upward: false }],
    ['a wide card: 420 px wide', { left: 100, top: 200, right: 700, bottom: 230 }, 300, { width: 420, top: 200 }],
    ['a card in between keeps its width, rounded', { left: 100, top: 200, right: 450.4, bottom: 230 }, 300, { width: 350 }],
    ['no room below: upward from the top edge', { left: 100, top: 700, right: 300, bottom: 730 }, 300, { top: 400, upward: true }],
    ['at most 70 % of the window high', { left: 100, top: 100, right: 300, bottom: 130 }, 900, { maxHeight: 420 }],
  ])('%s', (_name, card, height, expected) => {
    expect(placeGroupPanel(card, height, viewport)).toMatchObject(expected);
  });
  it('stays inside the window', () => {
    expect(placeGroupPanel({ left: 1100, top: 100, right: 1270, bottom: 130 }, 200, viewport).left).toBe(1280 - 8 - 312);
    expect(placeGroupPanel({ left: 0, top: 100, right: 100, bottom: 130 }, 200, { width: 800, height: 400 }).maxHeight).toBe(280);
  });
});

describe('SessionTable', () => {
  const withApps = cards.enrichSessions(
    [
      record('a', '09:10', '10:40', {
        apps: ['Figma', 'Slack', 'Code', 'Mail', 'Notes'].map((name, i) => ({ id: name.toLowerCase(), name, minutes: 20 - i, tracked: 20 - i })),
      }),
      ...records.slice(1),
    ],
    () => null,
    spans,
  );

  it('lists sessions and a group row that toggles its members; "+2" is "2 more apps"', () => {
    const openDrawer = vi.fn();
    render(<SessionTable sessions={withApps} openDrawer={openDrawer} spans={spans} />);
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(['Session', 'Project', 'Applications', 'Time', 'Duration', 'Open session']);
    expect(screen.getByRole('img', { name: '2 more apps' }).textContent).toBe('+2');
    const show = screen.getByRole('button', { name: 'Show the 3 short sessions' });
    expect(screen.queryByRole('button', { name: 'Open Session s1' })).toBeNull();
    fireEvent.click(show);
    expect(screen.getByRole('button', { name: 'Hide the 3 short sessions' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Open Session s2' }));
    expect(openDrawer).toHaveBeenCalledWith({ kind: 'session', value: expect.objectContaining({ id: 's2' }) });
    const group = screen.getByRole('button', { name: /^3 short sessions/ });
    expect(group.textContent).toContain('6m tracked · Uncategorized');
    fireEvent.click(group);
    expect(screen.queryByRole('button', { name: 'Open Session s2' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Open <i>Wrote</i> the brief' })).toBeTruthy();
  });

  it('is an empty busy table while loading', () => {
    render(<SessionTable sessions={withApps} openDrawer={() => undefined} spans={spans} loading />);
    const table = screen.getByRole('table', { name: 'Loading your sessions' });
    expect(table.getAttribute('aria-busy')).toBe('true');
    expect(within(table).getAllByRole('row')).toHaveLength(1);
  });
});
