// One local day of work as it happened: the summary, the timeline of sessions, gaps and notes or
// the timesheet of the day's notes, with adding, editing, deleting and the CSV export.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../../components/Icon';
import { errorText, isDesktopHost } from '../../../platform';
import { saveFileDialog } from '../../../platform/fileDialogs';
import { addDaysToKey, dateKeyNoon, toDateKey, todayKey } from '../../../services/dateKeys';
import { writeExportFile } from '../../../services/localDb';
import { readLocalSwitch, writeLocalSwitch } from '../../../services/localSwitches';
import { trackEvent } from '../../../services/telemetry';
import { useOptionalTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { createWorkbookNote, deleteWorkbookNote, updateWorkbookNote, type WorkbookNote } from '../../../services/workbookNotes';
import {
  buildTimesheetRows, buildWorkbookDay, clockLabel, defaultNoteTime, durationLabel, findBlockAt, timesheetCsv,
  type LiveSessionRef, type LooseNote, type PlacedNote,
} from '../workbookDay';
import { NoteComposer, type NoteComposerState } from './NoteComposer';
import { NoteRow, Timeline, type ProjectLook } from './Timeline';
import { Timesheet } from './Timesheet';
import { useWorkbookDay } from './useWorkbookDay';
import '../workbook.css';

export const NOTE_FUTURE_TOLERANCE = 60_000;
const DAY_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

export const TEXTS = {
  invalidTime: 'Pick a valid time.',
  futureTime: "That time hasn't happened yet.",
  saveFailed: "Couldn't save this note right now.",
  removed: 'That note was removed.',
  deleteFailed: "Couldn't delete this note right now.",
  desktopOnly: 'Export is available in the desktop app.',
  exportFailed: "Couldn't export right now.",
} as const;

export type WorkbookView = 'timeline' | 'timesheet';

export interface WorkbookPageProps {
  initialDateKey?: string;
  onDateChange?: (dateKey: string) => void;
}

interface ExportMessage {
  kind: 'success' | 'error';
  text: string;
}

const readView = (): WorkbookView => (readLocalSwitch('workbook-view') === 'timesheet' ? 'timesheet' : 'timeline');

const dayText = (key: string, options: Intl.DateTimeFormatOptions) => dateKeyNoon(key).toLocaleDateString('en-GB', options);

export function WorkbookPage({ initialDateKey, onDateChange }: WorkbookPageProps) {
  const tracking = useOptionalTimeTracking();
  const isTracking = tracking?.isTracking ?? false;
  const currentEntry = tracking?.currentEntry ?? null;

  const [clock, setClock] = useState(() => Date.now());
  const today = todayKey(Math.max(clock, tracking?.liveLastTickMs ?? 0));

  const [selected, setSelected] = useState(() =>
    initialDateKey && DAY_SHAPE.test(initialDateKey) && initialDateKey <= today ? initialDateKey : today,
  );
  const [followToday, setFollowToday] = useState(() => selected === today);
  const [view, setView] = useState<WorkbookView>(readView);
  const [composer, setComposerState] = useState<NoteComposerState | null>(null);
  const composerRef = useRef<NoteComposerState | null>(null);
  const setComposer = useCallback((next: NoteComposerState | null | ((c: NoteComposerState | null) => NoteComposerState | null)) => {
    const value = typeof next === 'function' ? next(composerRef.current) : next;
    composerRef.current = value;
    setComposerState(value);
  }, []);
  const [confirmId, setConfirmId] = useState<string | null>(null);
  const [info, setInfo] = useState('');
  const [exportMessage, setExportMessage] = useState<ExportMessage | null>(null);
  const [exporting, setExporting] = useState(false);

  const selectDay = useCallback(
    (key: string) => {
      if (!key || key > today) return;
      setFollowToday(key === today);
      setSelected(key);
      setComposer(null);
      setConfirmId(null);
      setInfo('');
      setExportMessage(null);
    },
    [today, setComposer],
  );

  const firstInitial = useRef(true);
  useEffect(() => {
    if (firstInitial.current) {
      firstInitial.current = false;
      return;
    }
    if (!initialDateKey || !DAY_SHAPE.test(initialDateKey)) return;
    const capped = initialDateKey > today ? today : initialDateKey;
    if (capped !== selected) selectDay(capped);
    // Only a new key from the host moves the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [initialDateKey]);

  // Past midnight the page follows into the new day, keeping what is open.
  useEffect(() => {
    if (followToday && selected !== today) setSelected(today);
  }, [today, followToday, selected]);

  const dateChange = useRef(onDateChange);
  dateChange.current = onDateChange;
  useEffect(() => {
    dateChange.current?.(selected);
  }, [selected]);

  useEffect(() => {
    const tick = () => setClock(Date.now());
    window.addEventListener('focus', tick);
    document.addEventListener('visibilitychange', tick);
    return () => {
      window.removeEventListener('focus', tick);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);

  const liveId = currentEntry?.id ?? '';
  const liveStart = currentEntry?.start_time ?? '';
  const liveType = currentEntry?.entry_type ?? '';
  const liveProject = currentEntry?.project_id ?? null;
  const live = useMemo<LiveSessionRef | null>(
    () => (isTracking && liveId && liveStart && liveType ? { id: liveId, projectId: liveProject, entryType: liveType, startTime: liveStart } : null),
    [isTracking, liveId, liveStart, liveType, liveProject],
  );

  const { data, loading, refreshing, error, setNotes } = useWorkbookDay(selected, {
    trackingSignature: `${isTracking}|${liveId}|${liveStart}`,
    liveToday: isTracking && selected === today,
    refreshProjects: tracking?.refreshProjects,
    onLoaded: () => setClock(Date.now()),
  });

  const day = useMemo(
    () => buildWorkbookDay(data?.dayKey ?? selected, data?.entries ?? [], data?.segments ?? [], data?.notes ?? [], live),
    [data, selected, live],
  );
  const rows = useMemo(() => buildTimesheetRows(day), [day]);
  const projectList = tracking?.projects;
  const projects = useMemo(
    () => new Map<string, ProjectLook>((projectList ?? []).map((p) => [p.id, { id: p.id, name: p.name, color: p.color }])),
    [projectList],
  );

  // A note edited here but removed elsewhere closes its composer.
  const notes = data?.notes;
  useEffect(() => {
    const open = composerRef.current;
    if (!notes || !open || open.mode !== 'edit' || open.saving) return;
    if (!notes.some((n) => n.id === open.noteId)) {
      setComposer(null);
      setInfo(TEXTS.removed);
    }
  }, [notes, setComposer]);

  const skeleton = loading && (!data || data.dayKey !== selected);
  const isToday = selected === today;

  const openAdd = () => {
    const time = defaultNoteTime(selected, today, Date.now(), day);
    setComposer({ mode: 'add', time, initialTime: time, body: '', saving: false, error: '' });
    setInfo('');
    setConfirmId(null);
  };
  const openEdit = (placed: PlacedNote | LooseNote) => {
    const label = clockLabel(placed.atMs);
    setComposer({ mode: 'edit', noteId: placed.note.id, time: label, initialTime: label, body: placed.note.body, saving: false, error: '' });
  };
  const changeComposer = (change: Partial<Pick<NoteComposerState, 'time' | 'body'>>) =>
    setComposer((c) => (c ? { ...c, ...change, error: '' } : c));

  const save = async () => {
    const open = composerRef.current;
    if (!open || open.saving) return;
    const body = open.body.trim();
    if (!body) return;
    // The day and the typed clock are read as local wall-clock time.
    const localMs = open.time ? new Date(`${selected}T${open.time}:00`).getTime() : Number.NaN;
    if (!Number.isFinite(localMs)) {
      setComposer({ ...open, error: TEXTS.invalidTime });
      return;
    }
    if (localMs > Date.now() + NOTE_FUTURE_TOLERANCE) {
      setComposer({ ...open, error: TEXTS.futureTime });
      return;
    }
    const noteTime = new Date(localMs).toISOString();
    const block = findBlockAt(day, localMs);
    const unchanged = open.time === open.initialTime;
    setComposer({ ...open, saving: true, error: '' });
    try {
      let saved: WorkbookNote;
      if (open.mode === 'edit' && open.noteId) {
        saved = unchanged
          ? await updateWorkbookNote({ id: open.noteId, body })
          : await updateWorkbookNote({ id: open.noteId, body, noteTime, timeEntryId: block?.id ?? null, projectId: block?.projectId ?? null });
        setNotes((list) => list.map((n) => (n.id === saved.id ? saved : n)));
      } else {
        const liveBlock = day.blocks.find((b) => b.isLive);
        saved =
          isToday && unchanged && liveBlock
            ? await createWorkbookNote({ body, timeEntryId: liveBlock.id, projectId: liveBlock.projectId ?? null })
            : await createWorkbookNote({ body, noteTime, timeEntryId: block?.id ?? null, projectId: block?.projectId ?? null });
        if (saved.dateLocal === selected) setNotes((list) => (list.some((n) => n.id === saved.id) ? list : [...list, saved]));
      }
      setComposer((c) => (c?.saving ? null : c));
      trackEvent({ name: 'feature_used', feature: 'workbook_note' });
    } catch (failure) {
      console.error('[WORKBOOK] Unable to save note:', errorText(failure));
      setComposer((c) => (c?.saving ? { ...c, saving: false, error: TEXTS.saveFailed } : c));
    }
  };

  const remove = async (id: string) => {
    setConfirmId(null);
    try {
      await deleteWorkbookNote(id);
    } catch (failure) {
      console.error('[WORKBOOK] Unable to delete note:', errorText(failure));
      setInfo(TEXTS.deleteFailed);
    } finally {
      setNotes((list) => list.filter((n) => n.id !== id));
    }
  };

  const exportCsv = async () => {
    if (!isDesktopHost()) {
      setExportMessage({ kind: 'error', text: TEXTS.desktopOnly });
      return;
    }
    const exported = rows;
    setExporting(true);
    setExportMessage(null);
    try {
      const path = await saveFileDialog({ defaultPath: `zendaro-timesheet-${selected}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] });
      if (!path) return;
      await writeExportFile(path, timesheetCsv(exported, selected, (id) => (id ? projects.get(id)?.name ?? '' : '')));
      setExportMessage({ kind: 'success', text: `Exported ${exported.length} notes.` });
      trackEvent({ name: 'feature_used', feature: 'timesheet_export' });
    } catch (failure) {
      console.error('[WORKBOOK] Export failed:', errorText(failure));
      setExportMessage({ kind: 'error', text: TEXTS.exportFailed });
    } finally {
      setExporting(false);
    }
  };

  const switchView = (next: WorkbookView) => {
    setView(next);
    writeLocalSwitch('workbook-view', next);
  };

  const renderNote = (placed: PlacedNote | LooseNote) => {
    if (composer?.mode === 'edit' && composer.noteId === placed.note.id) {
      return <NoteComposer composer={composer} onChange={changeComposer} onSave={() => void save()} onCancel={() => setComposer(null)} />;
    }
    return (
      <NoteRow
        note={placed}
        confirming={confirmId === placed.note.id}
        onEdit={() => openEdit(placed)}
        onAskDelete={() => setConfirmId(placed.note.id)}
        onDelete={() => void remove(placed.note.id)}
        onKeep={() => setConfirmId(null)}
      />
    );
  };

  const runningStartDay = isTracking && liveStart ? toDateKey(new Date(liveStart)) : '';
  const empty =
    isToday && runningStartDay && runningStartDay !== today ? (
      <div className="wb-empty">
        <p>
          Your current session started {dayText(runningStartDay, { weekday: 'long' })}. It lives on that day.
        </p>
        <button type="button" className="nl-ghost" onClick={() => selectDay(runningStartDay)}>
          Go to {dayText(runningStartDay, { weekday: 'long' })}
        </button>
      </div>
    ) : (
      <p className="wb-empty">{isToday ? 'Nothing here yet. Light the candle and today fills in.' : 'Nothing tracked this day.'}</p>
    );

  const totals = day.totals;
  const summary: [string, string][] = [
    ['Tracked', durationLabel(isToday && tracking ? tracking.liveTotalSeconds : totals.trackedSeconds)],
    ['Idle', durationLabel(isToday && tracking ? tracking.liveIdleSeconds : totals.idleSeconds)],
    ['Break', durationLabel(isToday && tracking ? tracking.liveBreakSeconds : totals.breakSeconds)],
    ['Sessions', String(totals.sessions)],
    ['Notes', String(totals.notes)],
  ];
  const longDay = dayText(selected, { weekday: 'long', month: 'long', day: 'numeric' });

  return (
    <div className="wb-page">
      <header className="wb-head">
        <p className="nl-eyebrow">{longDay.toUpperCase()}</p>
        <h2>Workbook</h2>
        <p className="nl-caption">
          {isToday ? 'Your day, as it happened.' : `What ${dayText(selected, { month: 'short', day: 'numeric' })} looked like.`}
        </p>
      </header>
      <div className="wb-toolbar">
        <div className="nl-day-picker">
          <button type="button" className="nl-icon-button" aria-label="Previous day" title="Previous day" onClick={() => selectDay(addDaysToKey(selected, -1))}>
            <Icon name="chevron-left" size={16} />
          </button>
          <input type="date" aria-label="Pick a day" value={selected} max={today} onChange={(event) => selectDay(event.target.value)} />
          <button type="button" className="nl-icon-button" aria-label="Next day" title="Next day" disabled={isToday} onClick={() => selectDay(addDaysToKey(selected, 1))}>
            <Icon name="chevron-right" size={16} />
          </button>
          <button type="button" className="nl-ghost" disabled={isToday} onClick={() => selectDay(today)}>
            Today
          </button>
        </div>
        <div className="wb-switch" role="group" aria-label="Workbook view">
          {(['timeline', 'timesheet'] as const).map((name) => (
            <button key={name} type="button" aria-pressed={view === name} onClick={() => switchView(name)}>
              {name === 'timeline' ? 'Timeline' : 'Timesheet'}
            </button>
          ))}
        </div>
      </div>
      <dl className="wb-summary" aria-label="Day summary">
        {summary.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd data-label={label}>{value}</dd>
          </div>
        ))}
      </dl>
      {info && <p className="nl-caption" role="status">{info}</p>}
      {error && <p className="wb-error" role="alert">{error}</p>}
      {exportMessage && (
        <p className={exportMessage.kind === 'error' ? 'wb-error' : 'nl-caption'} role={exportMessage.kind === 'error' ? 'alert' : 'status'}>
          {exportMessage.text}
        </p>
      )}
      <div className="wb-body" aria-busy={loading || refreshing}>
        {view === 'timeline' ? (
          <>
            <div className="wb-actions">
              <button type="button" className="nl-primary" disabled={skeleton || composer?.mode === 'add'} onClick={openAdd}>
                <Icon name="plus" size={14} />
                Note
              </button>
            </div>
            {skeleton ? (
              <div className="wb-skeleton" aria-hidden="true">
                <span />
                <span />
                <span />
              </div>
            ) : (
              <Timeline
                day={day}
                label={`Timeline for ${longDay}`}
                projects={projects}
                iconsDir={data?.iconsDir ?? null}
                live={{ sessionSeconds: tracking?.liveSessionSeconds ?? 0, idleSeconds: currentEntry?.idle_time ?? 0, breakSeconds: currentEntry?.break_time ?? 0 }}
                addComposer={
                  composer?.mode === 'add' ? (
                    <NoteComposer composer={composer} onChange={changeComposer} onSave={() => void save()} onCancel={() => setComposer(null)} />
                  ) : null
                }
                renderNote={renderNote}
                empty={empty}
              />
            )}
          </>
        ) : (
          <>
            <div className="wb-actions">
              <button type="button" className="nl-primary" disabled={rows.length === 0 || exporting} onClick={() => void exportCsv()}>
                <Icon name="download" size={14} />
                Export CSV
              </button>
            </div>
            <Timesheet rows={rows} projects={projects} />
          </>
        )}
      </div>
    </div>
  );
}
