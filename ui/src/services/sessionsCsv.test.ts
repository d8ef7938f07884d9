import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { resetBridge } from '../platform';
import { buildSessionsCsv, exportSessionsCsv, guardFormula, type CsvSession } from './sessionsCsv';

afterEach(() => {
  resetBridge();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const session = (over: Partial<CsvSession> = {}): CsvSession => ({
  date: '2025-03-04', projectId: 'p1', title: 'Editor', start: '09:00', end: '09:30',
  duration: 29.5, active: 20.4, idle: 9.1, break: 0, ...over,
});

const names: Record<string, string> = { p1: 'Site', p2: '=HYPERLINK("x")', p3: '-x' };
const lookup = (id: string | null | undefined) => (id ? names[id] : undefined);

const HEADER = '"Date","Project","Session","Start","End","Tracked minutes","Active minutes","Idle minutes","Break minutes"';

describe('buildSessionsCsv', () => {
  it('quotes every field, doubles quotes, rounds halves up and ends without a break', () => {
    const text = buildSessionsCsv([
      session(),
      session({ projectId: '', title: 'Say "hi", then\nleave', duration: 0.4, active: 0.5, idle: 2.5, break: Number.NaN }),
    ], lookup);
    expect(text).toBe([
      HEADER,
      '"2025-03-04","Site","Editor","09:00","09:30","30","20","9","0"',
      '"2025-03-04","Unassigned","Say ""hi"", then\nleave","09:00","09:30","0","1","3","0"',
    ].join('\r\n'));
    expect(text.endsWith('\r\n')).toBe(false);
  });

  it('gives the header alone for no sessions', () => {
    expect(buildSessionsCsv([])).toBe(HEADER);
  });

  it('names an unknown project Unassigned', () => {
    expect(buildSessionsCsv([session({ projectId: 'gone' })], lookup)).toContain('"Unassigned","Editor"');
    expect(buildSessionsCsv([session()])).toContain('"Unassigned","Editor"');
  });

  it.each([
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+1', "'+1"],
    ['-x', "'-x"],
    ['@cmd', "'@cmd"],
    ['\tTab', "'\tTab"],
    ['\rReturn', "'\rReturn"],
    ['a=b', 'a=b'],
    [' =spaced', ' =spaced'],
    ['', ''],
  ])('guards %j as %j', (value, guarded) => {
    expect(guardFormula(value)).toBe(guarded);
  });

  it('guards the Project and Session fields before quoting, and nothing else', () => {
    const text = buildSessionsCsv([
      session({ projectId: 'p2', title: '=SUM(A1)' }),
      session({ projectId: 'p3', title: '-x', start: '-1', date: '+2025' }),
    ], lookup);
    const [, first, second] = text.split('\r\n');
    expect(first).toBe(`"2025-03-04","'=HYPERLINK(""x"")","'=SUM(A1)","09:00","09:30","30","20","9","0"`);
    expect(second).toBe(`"+2025","'-x","'-x","-1","09:30","30","20","9","0"`);
  });
});

describe('exportSessionsCsv in the desktop host', () => {
  function host(answer: unknown) {
    const fake = new FakeHost();
    const dialogs: Record<string, unknown>[] = [];
    fake.shellHandlers.set('dialog.save', (message) => {
      dialogs.push(message);
      return answer;
    });
    const writes: Record<string, unknown>[] = [];
    fake.commands.set('write_export_file', (args) => {
      writes.push(args);
      return '/home/me/written.csv';
    });
    return { fake, dialogs, writes };
  }

  it('asks for a path with the file name and a CSV filter, then writes the marked text', async () => {
    const { dialogs, writes } = host('/home/me/site.csv');
    const result = await exportSessionsCsv([session(), session()], 'site-2025-03-01-2025-03-28.csv', lookup);
    expect(result).toEqual({ ok: true, cancelled: false, path: '/home/me/written.csv', rows: 2, error: null });
    expect(dialogs).toHaveLength(1);
    expect(dialogs[0]).toMatchObject({ defaultPath: 'site-2025-03-01-2025-03-28.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] });
    expect(writes).toHaveLength(1);
    expect(writes[0]!.filePath).toBe('/home/me/site.csv');
    const contents = writes[0]!.contents as string;
    expect(contents.startsWith('\uFEFF' + HEADER + '\r\n')).toBe(true);
    expect(contents.slice(1)).toBe(buildSessionsCsv([session(), session()], lookup));
  });

  it('uses the default name and the chosen path when the write answers nothing', async () => {
    const { fake, dialogs } = host('/tmp/out.csv');
    fake.commands.set('write_export_file', () => null);
    const result = await exportSessionsCsv([session()]);
    expect(dialogs[0]).toMatchObject({ defaultPath: 'zendaro-sessions.csv' });
    expect(result).toMatchObject({ ok: true, path: '/tmp/out.csv', rows: 1 });
  });

  it.each([[null], ['']])('a cancelled dialog (%j) writes nothing', async (answer) => {
    const { writes } = host(answer);
    const result = await exportSessionsCsv([session()], 'x.csv', lookup);
    expect(result).toEqual({ ok: false, cancelled: true, path: null, rows: 0, error: null });
    expect(writes).toHaveLength(0);
  });

  it('reports a failed write as not done, with its text', async () => {
    const { fake } = host('/root/x.csv');
    fake.commands.set('write_export_file', () => {
      throw new Error('Permission denied');
    });
    const result = await exportSessionsCsv([session()], 'x.csv', lookup);
    expect(result.ok).toBe(false);
    expect(result.cancelled).toBe(false);
    expect(result.error).toContain('Permission denied');
  });
});

describe('exportSessionsCsv in a plain browser', () => {
  it('downloads the marked text under the file name and releases the link after a second', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    const revoke = vi.fn();
    vi.stubGlobal('URL', Object.assign(Object.create(URL), {
      createObjectURL: (blob: Blob) => {
        blobs.push(blob);
        return 'blob:csv-1';
      },
      revokeObjectURL: revoke,
    }));
    let clicked: HTMLAnchorElement | null = null;
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked = this;
    });
    try {
      const result = await exportSessionsCsv([session({ title: '@x' })], 'day.csv', lookup);
      expect(result).toEqual({ ok: true, cancelled: false, path: null, rows: 1, error: null });
      expect(clicked!.download).toBe('day.csv');
      expect(blobs[0]!.type).toBe('text/csv;charset=utf-8');
      expect(revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1000);
      expect(revoke).toHaveBeenCalledWith('blob:csv-1');
      vi.useRealTimers();
      const text = await new Promise<string>((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as string);
        reader.readAsText(blobs[0]!);
      });
      expect(text.replace(/^\uFEFF/, '')).toBe(buildSessionsCsv([session({ title: '@x' })], lookup));
      expect(text).toContain(`"'@x"`);
    } finally {
      click.mockRestore();
    }
  });
});
