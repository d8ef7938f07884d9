import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { WorkbookNote } from '../../../services/workbookNotes';
import { WorkbookPage } from './WorkbookPage';

const db = vi.hoisted(() => ({
  getTimeEntriesRange: vi.fn(),
  getAppEntriesRange: vi.fn(),
  getAppIconsDir: vi.fn(),
  writeExportFile: vi.fn(),
}));
const notesApi = vi.hoisted(() => ({
  getWorkbookNotesRange: vi.fn(),
  createWorkbookNote: vi.fn(),
  updateWorkbookNote: vi.fn(),
  deleteWorkbookNote: vi.fn(),
}));
const host = vi.hoisted(() => ({ desktop: true, dataChanged: [] as ((kind: string) => void)[], saveFileDialog: vi.fn() }));
const trackingState = vi.hoisted(() => ({ value: null as Record<string, unknown> | null }));

vi.mock('../../../services/localDb', () => db);
vi.mock('../../../services/workbookNotes', () => notesApi);
vi.mock('../../../services/dataChanged', () => ({
  listenDataChanged: (handler: (kind: string) => void) => {
    host.dataChanged.push(handler);
    return () => {
      host.dataChanged = host.dataChanged.filter((h) => h !== handler);
    };
  },
}));
vi.mock('../../../platform/fileDialogs', () => ({ saveFileDialog: host.saveFileDialog }));
vi.mock('../../../platform', async (original) => ({ ...(await original<object>()), isDesktopHost: () => host.desktop }));
vi.mock('../../../services/tracking/TimeTrackingProvider', () => ({ useOptionalTimeTracking: () => trackingState.value }));

const TODAY = '2025-03-04';
const PAST = '2025-03-03';
const local = (key: string, hhmm: string) => {
  const [y, m, d] = key.split('-').map(Number);
  const [h, mi] = hhmm.split(':').map(Number);
  return new Date(y!, m! - 1, d!, h!, mi!);
};
const iso = (key: string, hhmm: string) => local(key, hhmm).toISOString();
const S1 = '11111111-1111-4111-8111-111111111111';
const S2 = '22222222-2222-4222-8222-222222222222';

const session = (id: string, key: string, from: string, to: string | null, project = 'p1') => ({
  id, project_id: project, entry_type: 'work', date_local: key, start_time: iso(key, from),
  end_time: to ? iso(key, to) : undefined, productive_time: to ? (local(key, to).getTime() - local(key, from).getTime()) / 1000 : 0,
  idle_time: 0, break_time: 0,
});
const note = (id: string, key: string, hhmm: string, extra: Partial<WorkbookNote> = {}): WorkbookNote => ({
  id, userId: 'u', noteTime: iso(key, hhmm), dateLocal: key, body: `note ${id}`, source: 'manual', createdAt: 'c', updatedAt: 'u', ...extra,
});

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// What each day answers; a test may swap in its own.
let days: Record<string, { entries: unknown[]; notes: WorkbookNote[] }>;

function tracking(overrides: Record<string, unknown> = {}) {
  return {
    isTracking: false, currentEntry: null, projects: [{ id: 'p1', name: 'Acme', color: '#3366ff' }],
    liveLastTickMs: 0, refreshProjects: vi.fn(async () => []), liveSessionSeconds: 0, liveTotalSeconds: 0,
    liveIdleSeconds: 0, liveBreakSeconds: 0, ...overrides,
  };
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const loads = () => db.getTimeEntriesRange.mock.calls.length;
const changeData = (kind = 'workbook-notes') => act(() => host.dataChanged.forEach((h) => h(kind)));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(local(TODAY, '16:00'));
  window.localStorage.clear();
  host.desktop = true;
  host.dataChanged = [];
  trackingState.value = tracking();
  days = {
    [PAST]: {
      entries: [session(S1, PAST, '13:00', '15:00'), session(S2, PAST, '17:00', '18:00')],
      notes: [note('n1', PAST, '14:00', { timeEntryId: S1, projectId: 'p1' })],
    },
  };
  db.getTimeEntriesRange.mockImplementation(async (key: string) => days[key]?.entries ?? []);
  db.getAppEntriesRange.mockResolvedValue([]);
  db.getAppIconsDir.mockResolvedValue(null);
  db.writeExportFile.mockResolvedValue('ok');
  notesApi.getWorkbookNotesRange.mockImplementation(async (key: string) => days[key]?.notes ?? []);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

async function open(props: Parameters<typeof WorkbookPage>[0] = { initialDateKey: PAST }) {
  const view = render(<WorkbookPage {...props} />);
  await flush();
  return view;
}

const timeline = () => screen.getByRole('region', { name: /^Timeline for/ });

describe('choosing the day', () => {
  it.each([
    ['a past day opens it', PAST, PAST],
    ['a later day opens today', '2025-03-09', TODAY],
    ['a malformed key opens today', '3/3/2025', TODAY],
  ])('%s', async (_name, key, expected) => {
    const onDateChange = vi.fn();
    await open({ initialDateKey: key, onDateChange });
    expect(db.getTimeEntriesRange).toHaveBeenCalledWith(expected, expected);
    expect(onDateChange).toHaveBeenLastCalledWith(expected);
    expect(screen.getByLabelText('Pick a day')).toHaveProperty('value', expected);
  });

  it('reads the neighbouring days for segments, and the arrows stop at today', async () => {
    await open();
    expect(db.getAppEntriesRange).toHaveBeenCalledWith({ startDate: '2025-03-02', endDate: TODAY });
    fireEvent.click(screen.getByRole('button', { name: 'Next day' }));
    await flush();
    expect(db.getTimeEntriesRange).toHaveBeenLastCalledWith(TODAY, TODAY);
    expect(screen.getByRole('button', { name: 'Next day' })).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Pick a day'), { target: { value: '2025-03-05' } });
    await flush();
    expect(screen.getByLabelText('Pick a day')).toHaveProperty('value', TODAY);
  });
});

describe('loading', () => {
  it('drops the answer of an older load', async () => {
    const first = deferred<unknown[]>();
    db.getTimeEntriesRange.mockImplementationOnce(() => first.promise);
    await open({ initialDateKey: TODAY });
    fireEvent.click(screen.getByRole('button', { name: 'Previous day' }));
    await flush();
    expect(within(timeline()).getByText(/13:00/)).toBeTruthy();
    first.resolve([session('late-answer', TODAY, '08:00', '09:00')]);
    await flush();
    expect(screen.getByLabelText('Pick a day')).toHaveProperty('value', PAST);
    expect(within(timeline()).queryByText(/08:00/)).toBeNull();
  });

  it('two data changes during one load give exactly one more load', async () => {
    await open();
    const slow = deferred<unknown[]>();
    db.getTimeEntriesRange.mockImplementationOnce(() => slow.promise);
    changeData();
    await flush();
    expect(loads()).toBe(2);
    changeData('time-entries');
    changeData('projects');
    await flush();
    expect(loads()).toBe(2);
    slow.resolve(days[PAST]!.entries);
    await flush();
    expect(loads()).toBe(3);
    await flush();
    expect(loads()).toBe(3);
    expect((trackingState.value!.refreshProjects as ReturnType<typeof vi.fn>).mock.calls.length).toBe(1);
  });

  it('a failed read says so and keeps the day shown', async () => {
    await open();
    db.getTimeEntriesRange.mockRejectedValueOnce(new Error('database is locked'));
    changeData();
    await flush();
    expect(screen.getByRole('alert').textContent).toBe("Couldn't load this day.");
    expect(within(timeline()).getByText('note n1')).toBeTruthy();
  });

  it('a tracking change reloads once, 1,200 ms after the last change', async () => {
    const view = await open();
    trackingState.value = tracking({ isTracking: true, currentEntry: { id: S1, start_time: iso(TODAY, '15:00'), entry_type: 'work' } });
    view.rerender(<WorkbookPage initialDateKey={PAST} />);
    await act(() => vi.advanceTimersByTimeAsync(600));
    trackingState.value = tracking({ isTracking: true, currentEntry: { id: S2, start_time: iso(TODAY, '15:30'), entry_type: 'work' } });
    view.rerender(<WorkbookPage initialDateKey={PAST} />);
    await act(() => vi.advanceTimersByTimeAsync(1199));
    expect(loads()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(loads()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(loads()).toBe(2);
  });

  it.each([
    ['tracking on today', true, TODAY, 1],
    ['tracking on a past day', true, PAST, 0],
    ['not tracking on today', false, TODAY, 0],
  ])('reloads every 30 s only while tracking and on today: %s', async (_name, isTracking, key, extra) => {
    trackingState.value = tracking(isTracking ? { isTracking, currentEntry: { id: S1, start_time: iso(TODAY, '15:00'), entry_type: 'work' } } : {});
    await open({ initialDateKey: key });
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(loads()).toBe(1 + extra);
  });
});

describe('the timeline', () => {
  it('shows sessions, the untracked gap and notes in place', async () => {
    days[PAST]!.notes.push(note('loose', PAST, '16:00'));
    await open();
    const items = [...timeline().children].map((el) => el.textContent);
    expect(items).toEqual([
      expect.stringMatching(/^Acme13:00 – 15:002h 0m.*14:00note n1/),
      '2h 0m untracked',
      expect.stringMatching(/^16:00note loose/),
      expect.stringMatching(/^Acme17:00 – 18:001h 0m/),
    ]);
    expect(screen.getByText('3h 0m', { selector: 'dd[data-label=Tracked]' })).toBeTruthy();
    expect(screen.getByText('2', { selector: 'dd[data-label=Sessions]' })).toBeTruthy();
    expect(screen.getByText('2', { selector: 'dd[data-label=Notes]' })).toBeTruthy();
  });

  it('today while tracking: the live block with its Now badge, and Tracked from the live counters', async () => {
    trackingState.value = tracking({
      isTracking: true, liveTotalSeconds: 4000, liveSessionSeconds: 900,
      currentEntry: { id: 'temp-1', start_time: iso(TODAY, '15:30'), entry_type: 'work', project_id: 'p1', idle_time: 120, break_time: 0 },
    });
    await open({ initialDateKey: TODAY });
    const live = within(timeline()).getByRole('article');
    expect(live.textContent).toMatch(/Acme15:30 – NowNow15m.*Idle 2m/);
    expect(screen.getByText('1h 6m', { selector: 'dd[data-label=Tracked]' })).toBeTruthy();
  });

  it.each([
    ['a past day', PAST, {}, 'Nothing tracked this day.'],
    ['today', TODAY, {}, 'Nothing here yet. Light the candle and today fills in.'],
    ['today with a session from yesterday', TODAY, { isTracking: true, currentEntry: { id: S1, start_time: iso(PAST, '22:00'), entry_type: 'work' } }, 'Your current session started Monday. It lives on that day.'],
  ])('empty: %s', async (_name, key, state, text) => {
    days[PAST] = { entries: [], notes: [] };
    trackingState.value = tracking(state);
    await open({ initialDateKey: key });
    expect(within(timeline()).getByText(text)).toBeTruthy();
  });

  it('the empty-state link goes to the day the running session started', async () => {
    trackingState.value = tracking({ isTracking: true, currentEntry: { id: S1, start_time: iso(PAST, '22:00'), entry_type: 'work' } });
    await open({ initialDateKey: TODAY });
    fireEvent.click(screen.getByRole('button', { name: 'Go to Monday' }));
    await flush();
    expect(screen.getByLabelText('Pick a day')).toHaveProperty('value', PAST);
  });
});

describe('the composer', () => {
  const editFirstNote = () => fireEvent.click(within(timeline()).getByRole('button', { name: 'Edit note' }));
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  const save = async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await flush();
  };

  it('a body-only edit sends the id and body only', async () => {
    notesApi.updateWorkbookNote.mockImplementation(async (edit: { id: string; body: string }) => ({ ...days[PAST]!.notes[0]!, body: edit.body }));
    await open();
    editFirstNote();
    type('Note', '  Reviewed the draft  ');
    await save();
    expect(notesApi.updateWorkbookNote.mock.calls).toEqual([[{ id: 'n1', body: 'Reviewed the draft' }]]);
    expect(within(timeline()).getByText('Reviewed the draft')).toBeTruthy();
    expect(screen.queryByLabelText('Note')).toBeNull();
  });

  it.each([
    ['into the later session', '17:30', S2, 'p1'],
    ['outside every session', '16:00', null, null],
  ])('a changed time relinks %s', async (_name, time, entryId, projectId) => {
    notesApi.updateWorkbookNote.mockImplementation(async () => days[PAST]!.notes[0]!);
    await open();
    editFirstNote();
    type('Note time', time);
    await save();
    expect(notesApi.updateWorkbookNote).toHaveBeenCalledWith({ id: 'n1', body: 'note n1', noteTime: iso(PAST, time), timeEntryId: entryId, projectId });
  });

  it('adds on a past day at 14:00 inside the 13:00 session, linked to it', async () => {
    notesApi.createWorkbookNote.mockImplementation(async (input: { body: string; noteTime: string }) => note('new', PAST, '14:00', { body: input.body, timeEntryId: S1 }));
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    expect(screen.getByLabelText('Note time')).toHaveProperty('value', '18:00');
    type('Note time', '14:00');
    type('Note', 'Sent the plan');
    await save();
    expect(notesApi.createWorkbookNote).toHaveBeenCalledWith({ body: 'Sent the plan', noteTime: iso(PAST, '14:00'), timeEntryId: S1, projectId: 'p1' });
    expect(within(timeline()).getAllByRole('article')[0]!.textContent).toContain('Sent the plan');
  });

  it('adds on today at the proposed time while tracking without a note time, to the live block', async () => {
    trackingState.value = tracking({ isTracking: true, currentEntry: { id: 'temp-live', start_time: iso(TODAY, '15:00'), entry_type: 'work', project_id: 'p1' } });
    notesApi.createWorkbookNote.mockImplementation(async () => note('new', TODAY, '16:00'));
    await open({ initialDateKey: TODAY });
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    expect(screen.getByLabelText('Note time')).toHaveProperty('value', '16:00');
    type('Note', 'Checked in');
    await save();
    expect(notesApi.createWorkbookNote.mock.calls).toEqual([[{ body: 'Checked in', timeEntryId: 'temp-live', projectId: 'p1' }]]);
  });

  it.each([
    ['an empty time', PAST, '', 'Pick a valid time.'],
    ['a time more than a minute ahead', TODAY, '16:02', "That time hasn't happened yet."],
  ])('refuses %s and saves nothing', async (_name, key, time, text) => {
    await open({ initialDateKey: key });
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type('Note time', time);
    type('Note', 'Something');
    await save();
    expect(within(screen.getByRole('form', { name: 'New note' })).getByRole('alert').textContent).toBe(text);
    expect(notesApi.createWorkbookNote).not.toHaveBeenCalled();
    type('Note', 'Something else');
    expect(screen.getByRole('form', { name: 'New note' }).querySelector('[role=alert]')).toBeNull();
  });

  it('a failed save keeps the composer and its text', async () => {
    notesApi.createWorkbookNote.mockRejectedValue(new Error('disk full'));
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type('Note', 'Keep me');
    await save();
    expect(screen.getByRole('alert').textContent).toBe("Couldn't save this note right now.");
    expect(screen.getByLabelText('Note')).toHaveProperty('value', 'Keep me');
    expect(screen.getByRole('button', { name: 'Save' })).toHaveProperty('disabled', false);
  });

  it('Escape closes the composer without saving', async () => {
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type('Note', 'Draft');
    fireEvent.keyDown(screen.getByLabelText('Note'), { key: 'Escape' });
    expect(screen.queryByLabelText('Note')).toBeNull();
    expect(notesApi.createWorkbookNote).not.toHaveBeenCalled();
  });

  it('a note removed elsewhere closes its edit composer', async () => {
    await open();
    editFirstNote();
    days[PAST]!.notes = [];
    changeData();
    await flush();
    expect(screen.queryByLabelText('Note')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('That note was removed.');
  });
});

describe('deleting', () => {
  it('asks in place; Keep leaves it, Delete removes it', async () => {
    notesApi.deleteWorkbookNote.mockResolvedValue(true);
    await open();
    fireEvent.click(within(timeline()).getByRole('button', { name: 'Delete note' }));
    const confirm = screen.getByRole('group', { name: 'Confirm delete' });
    expect(confirm.textContent).toContain('Delete this note?');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Keep' }));
    expect(within(timeline()).getByText('note n1')).toBeTruthy();
    fireEvent.click(within(timeline()).getByRole('button', { name: 'Delete note' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(notesApi.deleteWorkbookNote).toHaveBeenCalledWith('n1');
    expect(within(timeline()).queryByText('note n1')).toBeNull();
  });

  it('a failed delete says so; the note comes back with the next load', async () => {
    notesApi.deleteWorkbookNote.mockRejectedValue(new Error('locked'));
    await open();
    fireEvent.click(within(timeline()).getByRole('button', { name: 'Delete note' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(screen.getByRole('status').textContent).toBe("Couldn't delete this note right now.");
    expect(within(timeline()).queryByText('note n1')).toBeNull();
    changeData();
    await flush();
    expect(within(timeline()).getByText('note n1')).toBeTruthy();
  });
});

describe('the timesheet and its export', () => {
  const toSheet = () => fireEvent.click(screen.getByRole('button', { name: 'Timesheet' }));
  const exportCsv = async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await flush();
  };

  it('is remembered per device and lists the notes with their periods', async () => {
    days[PAST]!.notes.push(note('n2', PAST, '16:30', { source: 'check_in' }));
    await open();
    toSheet();
    expect(window.localStorage.getItem('zendaro:workbook-view')).toBe('timesheet');
    const cells = screen.getAllByRole('row').map((row) => [...row.querySelectorAll('td,th')].map((c) => c.textContent));
    expect(cells).toEqual([
      ['Time', 'Period', 'Project', 'Type', 'Note'],
      ['14:00', '13:00 – 14:00 · 1h 0m', 'Acme', 'Note', 'note n1'],
      ['16:30', '—', 'No project', 'Check-in', 'note n2'],
    ]);
  });

  it('opens in the stored view; no notes says so and offers no export', async () => {
    window.localStorage.setItem('zendaro:workbook-view', 'timesheet');
    days[PAST]!.notes = [];
    await open();
    expect(screen.getByText('No notes this day yet.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Export CSV' })).toHaveProperty('disabled', true);
  });

  it('writes the guarded CSV where the person chose and counts the notes', async () => {
    days[PAST]!.notes[0]!.body = '=SUM(A1)';
    host.saveFileDialog.mockResolvedValue('/tmp/out.csv');
    await open();
    toSheet();
    await exportCsv();
    expect(host.saveFileDialog).toHaveBeenCalledWith({ defaultPath: `zendaro-timesheet-${PAST}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] });
    const [path, text] = db.writeExportFile.mock.calls[0]!;
    expect(path).toBe('/tmp/out.csv');
    expect(text).toContain(`${PAST},14:00,13:00,14:00,60,Acme,manual,'=SUM(A1),`);
    expect(screen.getByRole('status').textContent).toBe('Exported 1 notes.');
  });

  it.each([
    ['a cancelled dialog shows nothing', () => host.saveFileDialog.mockResolvedValue(null), null],
    ['a failed write', () => { host.saveFileDialog.mockResolvedValue('/tmp/x.csv'); db.writeExportFile.mockRejectedValue(new Error('EACCES')); }, "Couldn't export right now."],
    ['outside the desktop app', () => { host.desktop = false; }, 'Export is available in the desktop app.'],
  ])('%s', async (_name, arrange, message) => {
    arrange();
    await open();
    toSheet();
    await exportCsv();
    const alert = screen.queryByRole('alert');
    expect(alert?.textContent ?? null).toBe(message);
    expect(screen.queryByRole('status')).toBeNull();
  });
});
