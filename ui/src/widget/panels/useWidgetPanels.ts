// The widget's panels and chips: the project menu, the note card and the status chip, with their
// timers. While a panel is open the widget counts as busy for main's messages.
import { useCallback, useEffect, useRef, useState } from 'react';
import { emitTo, getCurrentWindow, isDesktopHost } from '../../platform';
import { REQUEST_PROJECT_SWITCH_EVENT } from '../../app/tracking/requestHandlers';
import { createWorkbookNote } from '../../services/localDb';
import { formatTimeOfDay } from '../../services/dateKeys';
import {
  anyCheckInSuppressed,
  hasCheckInChoice,
  readCheckInSuppressMap,
  resolveCheckInSettings,
  setCheckInChoice,
} from '../../services/checkIns/checkInSettings';
import { UserCommands } from '../../services/user/userCommands';
import type { UserProfile } from '../../services/user/userProfile';
import type { TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';
import { MAIN_LABEL } from '../../services/widget/widgetChannel';
import type { RegionName } from '../pointer/clickThrough';
import type { WidgetInboxView } from '../inbox/useWidgetInbox';
import {
  MENU_CLOSE_AFTER_MS,
  NOTE_CLOSE_BLANK_MS,
  NOTE_CLOSE_DRAFT_MS,
  NOTE_MAX,
  SWITCH_CONFIRM_MS,
  onBreakChip,
  pinnedChip,
  readNoteDraft,
  storeNoteDraft,
  switchFailedChip,
  switchNoteDraftUser,
  switchedChip,
  type StatusChip,
} from './panelRules';

export type PanelKind = 'menu' | 'note';

export interface PanelDeps {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  storage(): Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  emitToMain(event: string, payload: unknown): Promise<unknown>;
  saveNote: typeof createWorkbookNote;
  updateProfile(id: string, patch: Record<string, unknown>): Promise<unknown>;
  /** The widget window may take the keyboard; with `focus` it asks for it too. */
  acceptFocus(accept: boolean, focus: boolean): void;
}

const localStore = () => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
};

export const pagePanelDeps: PanelDeps = {
  now: () => Date.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
  storage: localStore,
  emitToMain: (event, payload) => emitTo(MAIN_LABEL, event, payload),
  saveNote: createWorkbookNote,
  updateProfile: (id, patch) => UserCommands.updateUser(id, patch as never),
  acceptFocus: (accept, focus) => {
    if (!isDesktopHost()) return;
    const win = getCurrentWindow();
    void win
      .setAcceptFocus(accept)
      .then(() => (accept && focus ? win.setFocus() : null))
      .catch(() => undefined);
  },
};

export interface PanelInputs {
  tracking: Pick<TimeTrackingValue, 'isTracking' | 'activeProject' | 'currentEntry' | 'projects'>;
  onBreak: boolean;
  profile: UserProfile | null;
  inbox: WidgetInboxView;
  regions: readonly RegionName[];
}

export interface WidgetPanels {
  panel: PanelKind | null;
  chip: StatusChip | null;
  checkIns: { enabled: boolean; intervalMinutes: number } | null;
  draft: string;
  noteError: string | null;
  saving: boolean;
  noteFocused: boolean;
  open(kind: PanelKind): void;
  close(): void;
  showChip(chip: StatusChip): void;
  clearChip(): void;
  pickProject(id: string, name: string): void;
  toggleCheckIns(): void;
  allProjects(): void;
  setDraft(text: string): void;
  setNoteFocused(focused: boolean): void;
  saveNote(): Promise<void>;
  /** "widget:hidden": panels shut, the note error and the chip gone. */
  hidden(): void;
}

export function useWidgetPanels(inputs: PanelInputs, deps: PanelDeps = pagePanelDeps): WidgetPanels {
  const [panel, setPanel] = useState<PanelKind | null>(null);
  const [chip, setChip] = useState<StatusChip | null>(null);
  const [noteError, setNoteError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [noteFocused, setNoteFocused] = useState(false);
  const [choiceVersion, setChoiceVersion] = useState(0);
  const userId = inputs.profile ? inputs.profile.auth_user_id || inputs.profile.id : null;
  const [draft, setDraftState] = useState('');
  const d = useRef(deps);
  d.current = deps;
  const live = useRef(inputs);
  live.current = inputs;
  const pending = useRef<{ id: string; name: string; at: number; timer: unknown } | null>(null);
  const savingRef = useRef(false);

  // A new user: the unscoped draft goes and theirs is read.
  useEffect(() => {
    setDraftState(switchNoteDraftUser(d.current.storage(), userId));
  }, [userId]);

  const setDraft = useCallback(
    (text: string) => {
      const cut = [...text].slice(0, NOTE_MAX).join('');
      setDraftState(cut);
      storeNoteDraft(d.current.storage(), userId, cut);
    },
    [userId],
  );

  const clearChip = useCallback(() => setChip(null), []);
  const showChip = useCallback((next: StatusChip) => setChip(next), []);

  // A chip clears itself after its time; a new one restarts it.
  useEffect(() => {
    if (!chip) return;
    const timer = d.current.setTimeout(() => setChip((now) => (now?.id === chip.id ? null : now)), chip.durationMs);
    return () => d.current.clearTimeout(timer);
  }, [chip]);

  // Any message that shows clears the chip.
  const showingId = inputs.inbox.showing?.message.id ?? null;
  useEffect(() => {
    if (showingId) setChip(null);
  }, [showingId]);

  const open = useCallback((kind: PanelKind) => {
    const { inbox } = live.current;
    const showing = inbox.showing;
    if (showing) {
      const isCheckIn = showing.message.moment === 'check-in' && showing.message.actions.length > 0;
      if (isCheckIn) inbox.triggerAction('checkin-skip');
      else inbox.dismiss();
    }
    setChip(null);
    setNoteError(null);
    setPanel((was) => (was === kind ? null : kind));
  }, []);

  // Closing a panel clears the chip, as opening one does; a chip that a close itself brings (the
  // note's "Pinned to…") is set after it.
  const close = useCallback(() => {
    setPanel(null);
    setChip(null);
  }, []);

  // The note card may take the keyboard only while it is open; opened by a click, it asks for it.
  const noteOpen = panel === 'note';
  useEffect(() => {
    if (!noteOpen) return;
    d.current.acceptFocus(true, true);
    return () => {
      d.current.acceptFocus(false, false);
      setNoteFocused(false);
    };
  }, [noteOpen]);

  // A switch asked for is confirmed once the tracked project is the pending one.
  const activeId = inputs.tracking.isTracking ? inputs.tracking.activeProject?.id ?? null : null;
  useEffect(() => {
    const p = pending.current;
    if (!p || !activeId || activeId !== p.id) return;
    d.current.clearTimeout(p.timer);
    pending.current = null;
    setChip(switchedChip(d.current.now(), p.name));
  }, [activeId]);

  const pickProject = useCallback((id: string, name: string) => {
    const { tracking, onBreak } = live.current;
    setPanel(null);
    setChip(null);
    if (tracking.isTracking && tracking.activeProject?.id === id && !onBreak) return;
    if (onBreak) {
      setChip(onBreakChip(d.current.now()));
      return;
    }
    if (pending.current) d.current.clearTimeout(pending.current.timer);
    const at = d.current.now();
    const timer = d.current.setTimeout(() => {
      if (pending.current?.at !== at) return;
      pending.current = null;
      setChip(switchFailedChip(d.current.now()));
    }, SWITCH_CONFIRM_MS);
    pending.current = { id, name: name || 'it', at, timer };
    void d.current.emitToMain(REQUEST_PROJECT_SWITCH_EVENT, { source: 'widget', projectId: id }).catch(() => undefined);
  }, []);

  useEffect(() => () => {
    if (pending.current) d.current.clearTimeout(pending.current.timer);
  }, []);

  const profile = inputs.profile;
  const projectIds = (inputs.tracking.projects ?? []).map((p) => p.id).join(',');
  const [checkIns, setCheckIns] = useState<{ enabled: boolean; intervalMinutes: number } | null>(null);
  useEffect(() => {
    if (!profile) {
      setCheckIns(null);
      return;
    }
    const resolved = resolveCheckInSettings(profile as unknown as Record<string, unknown>, {
      legacyOptOut: anyCheckInSuppressed(readCheckInSuppressMap(), projectIds ? projectIds.split(',') : []),
      choiceMirror: hasCheckInChoice(profile.id),
      defaultOn: true,
    });
    setCheckIns({ enabled: resolved.enabled, intervalMinutes: resolved.intervalMinutes });
  }, [profile, projectIds, choiceVersion]);

  const toggleCheckIns = useCallback(() => {
    const p = live.current.profile;
    if (!p || !checkIns) return;
    const next = !checkIns.enabled;
    setCheckInChoice(p.id, next);
    setCheckIns({ ...checkIns, enabled: next });
    d.current
      .updateProfile(p.id, { project_check_in_enabled: next })
      .then(() => setChoiceVersion((v) => v + 1))
      .catch((error: unknown) => console.warn('[WIDGET] check-in setting not saved', error));
  }, [checkIns]);

  const allProjects = useCallback(() => {
    setPanel(null);
    setChip(null);
    void d.current.emitToMain('widget:request', { kind: 'open-dashboard', page: 'projects' }).catch(() => undefined);
  }, []);

  const saveNote = useCallback(async () => {
    const body = draft.trim();
    if (!body || savingRef.current) return;
    const { tracking, profile: who } = live.current;
    savingRef.current = true;
    setSaving(true);
    setNoteError(null);
    const entry = tracking.isTracking ? tracking.currentEntry : null;
    const project = tracking.isTracking ? tracking.activeProject : null;
    try {
      await d.current.saveNote({
        body,
        source: 'manual',
        // A mirrored entry without an id (before main's first snapshot names it) pins to no entry.
        timeEntryId: entry && typeof entry.id === 'string' && entry.id !== '' ? entry.id : null,
        projectId: project?.id ?? null,
      });
      setDraftState('');
      storeNoteDraft(d.current.storage(), userId, '');
      setPanel(null);
      // The close clears the chip; the pin's own chip comes after it.
      setChip(pinnedChip(d.current.now(), tracking.activeProject?.name || 'your work', formatTimeOfDay(d.current.now(), who?.time_format)));
    } catch (error) {
      console.warn('[WIDGET] note not saved', error);
      setNoteError('Not saved. Try again.');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }, [draft, userId]);

  // Auto-close once the pointer has left every region: the menu after 700 ms; the note card after
  // 1500 ms blank or 60 s with a draft, unless its box has the focus or a save runs.
  const away = inputs.regions.length === 0;
  const blank = draft.trim() === '';
  useEffect(() => {
    if (!away || !panel) return;
    if (panel === 'note' && (noteFocused || saving)) return;
    const ms = panel === 'menu' ? MENU_CLOSE_AFTER_MS : blank ? NOTE_CLOSE_BLANK_MS : NOTE_CLOSE_DRAFT_MS;
    const timer = d.current.setTimeout(() => {
      setPanel((was) => (was === panel ? null : was));
      setChip(null);
    }, ms);
    return () => d.current.clearTimeout(timer);
  }, [away, panel, noteFocused, saving, blank]);

  const hidden = useCallback(() => {
    setPanel(null);
    setNoteError(null);
    setChip(null);
  }, []);

  return {
    panel,
    chip,
    checkIns,
    draft: readNoteDraftShown(draft),
    noteError,
    saving,
    noteFocused,
    open,
    close,
    showChip,
    clearChip,
    pickProject,
    toggleCheckIns,
    allProjects,
    setDraft,
    setNoteFocused,
    saveNote,
    hidden,
  };
}

const readNoteDraftShown = (draft: string) => [...draft].slice(0, NOTE_MAX).join('');
export { readNoteDraft };
