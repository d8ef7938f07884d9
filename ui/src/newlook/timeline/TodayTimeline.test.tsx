import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { dateKeyStartMs } from '../../services/dateKeys';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import type { TimelineSpan } from '../../services/timeline/dayTimeline';

vi.mock('../../services/user', () => ({
  useUser: () => ({ currentUser: { time_format: '24h', work_schedule: null }, loading: false }),
}));

const { TodayTimeline, CARD_ID } = await import('./TodayTimeline');
const { placeTimelineCard, slotLabel } = await import('./timelinePlacement');

const DAY = '2026-03-10';
const MIN = 60_000;
const at = (h: number, m = 0) => dateKeyStartMs(DAY) + (h * 60 + m) * MIN;

function record(id: string, startMs: number, active: number, idle = 0, live = false): SessionRecord {
  return {
    id, entryId: id, date: DAY, projectId: 'unassigned', title: `Session ${id}`, start: '', end: '', duration: active + idle, active, idle, break: 0,
    apps: [], segments: [], entryType: 'work', isLive: live, startMs, endMs: startMs + (active + idle) * MIN,
  };
}

const rect = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });

describe('hover card placement', () => {
  const viewport = { width: 1280, height: 820 };
  const frame = rect(100, 100, 900, 400);
  it.each([
    ['below, centred on the pointer', rect(300, 200, 500, 240), 400, 200, { left: 254, top: 256, above: false }],
    ['flipped above when it would overflow the bottom', rect(300, 600, 500, 640), 400, 250, { left: 254, top: 324, above: true }],
    ['kept 12 px inside the card at its left edge', rect(100, 200, 140, 240), 105, 200, { left: 112, top: 256 }],
    ['kept 12 px inside the card at its right edge', rect(860, 200, 900, 240), 899, 200, { left: 900 - 12 - 292 }],
    ['the pointer clamped 4 px inside the slot', rect(300, 200, 500, 240), 600, 200, { left: 496 - 146 }],
    ['by keyboard, centred on the slot', rect(300, 200, 500, 240), null, 200, { left: 254 }],
  ])('%s', (_name, anchor, pointerX, cardHeight, expected) => {
    expect(placeTimelineCard({ anchor, pointerX, frame, viewport, cardHeight })).toMatchObject({ width: 292, ...expected });
  });

  it('uses the window when the card is too narrow, and narrows in a narrow window', () => {
    const narrowFrame = rect(100, 100, 400, 400);
    expect(placeTimelineCard({ anchor: rect(110, 200, 130, 240), pointerX: 120, frame: narrowFrame, viewport, cardHeight: 100 }).left).toBe(12);
    expect(placeTimelineCard({ anchor: rect(10, 10, 20, 20), pointerX: 15, frame: null, viewport: { width: 200, height: 800 }, cardHeight: 100 }))
      .toMatchObject({ width: 176, left: 12 });
  });
});

describe('slot labels by width', () => {
  const app = { id: 'code', name: 'Code', minutes: 10, tracked: 10 };
  it.each([
    ['noted at 109 px: pen and text', { description: 'Brief', app: null }, 109, { icon: 'pen', text: true }],
    ['noted at 108 px: text only', { description: 'Brief', app: null }, 108, { icon: null, text: true }],
    ['noted at 55 px: text only', { description: 'Brief', app: null }, 55, { icon: null, text: true }],
    ['noted at 54 px: the pen only', { description: 'Brief', app: null }, 54, { icon: 'pen', text: false }],
    ['an app slot at 78 px: icon and text', { description: null, app }, 78, { icon: 'app', text: true }],
    ['an app slot at 77 px: the icon only', { description: null, app }, 77, { icon: 'app', text: false }],
    ['a state slot at 39 px: text', { description: null, app: null }, 39, { icon: null, text: true }],
    ['a state slot at 38 px: nothing', { description: null, app: null }, 38, { icon: null, text: false }],
    ['any slot at 20 px: nothing', { description: 'Brief', app }, 20, { icon: null, text: false }],
  ])('%s', (_name, slot, width, label) => {
    expect(slotLabel(slot, width)).toEqual(label);
  });
});

describe('TodayTimeline', () => {
  beforeEach(() => {
    const host = new FakeHost('dashboard');
    host.commands.set('get_app_icons_dir_local', () => null);
  });
  afterEach(() => resetBridge());

  const spans: TimelineSpan[] = [{
    note: { id: 'n1', noteTime: new Date(at(10, 30)).toISOString(), source: 'check_in', text: 'Wrote the brief' },
    id: 'n1', kind: 'check_in', atMs: at(10, 30), homeId: 'a', projectId: null, startMs: at(10), endMs: at(10, 30), bound: 'interval',
  }];
  const rows = ['Code', 'Figma', 'Slack', 'Firefox', 'Mail', 'Notes'].map((app, i) => ({
    time_entry_id: 'b', app_name: app, start_time: new Date(at(11, i * 5)).toISOString(), duration: 300, productive_time: 300, idle_time: 0, break_time: 0,
  }));

  it('names slots for screen readers, shows the card with the split and at most 4 apps, and opens a session', () => {
    const openSession = vi.fn();
    const records = [record('a', at(10), 30), record('b', at(11), 30), record('c', at(12), 20, 0, true)];
    render(<TodayTimeline records={records} today={DAY} spans={spans} rows={rows} openSession={openSession} nowMs={at(12, 20)} />);
    const slots = screen.getAllByRole('button', { name: /,/ });
    expect(slots.map((slot) => slot.getAttribute('aria-label'))).toEqual([
      'Wrote the brief, 10:00–10:30, 30 minutes',
      'Code, 11:00–11:30, 30 minutes, no note',
      'Session c, 12:00–now, 20 minutes, no note',
    ]);
    expect(screen.getByRole('img', { name: 'Untracked, 10:30–11:00, 30 minutes' })).toBeTruthy();

    fireEvent.mouseEnter(slots[1]!, { clientX: 400 });
    const card = screen.getByRole('tooltip');
    expect(card.id).toBe(CARD_ID);
    expect(slots[1]!.getAttribute('aria-describedby')).toBe(CARD_ID);
    expect(card.textContent).toContain('11:00–11:30 · 30m');
    for (const label of ['Active', 'Idle', 'Break']) expect(within(card).getByText(label)).toBeTruthy();
    expect(within(card).getAllByRole('listitem').filter((li) => li.closest('.nl-tlc-apps'))).toHaveLength(4);
    expect(card.textContent).toContain('2 more apps · 10m');
    expect(card.textContent).toContain('No note');

    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.click(slots[0]!);
    expect(openSession).toHaveBeenCalledWith(records[0]);
  });

  it('shows the empty text and no gap with nothing tracked', () => {
    render(<TodayTimeline records={[]} today={DAY} spans={[]} rows={null} openSession={() => undefined} nowMs={at(23, 59)} />);
    expect(screen.getByText('Nothing tracked yet today.')).toBeTruthy();
    expect(screen.queryAllByRole('img')).toEqual([]);
    expect(screen.getByText('21:00')).toBeTruthy();
    expect(screen.getByText('24:00')).toBeTruthy();
  });

  it('reads a trailing gap as "Not tracking" and its card as nothing since the last session', () => {
    render(<TodayTimeline records={[record('a', at(10), 30)]} today={DAY} spans={[]} rows={null} openSession={() => undefined} nowMs={at(10, 40)} />);
    const gap = screen.getByRole('img', { name: 'Not tracking, 10:30–10:40, 10 minutes' });
    fireEvent.mouseEnter(gap, { clientX: 10 });
    expect(screen.getByRole('tooltip').textContent).toContain('Nothing tracked since your last session.');
  });
});
