// The live stores' entries as the shell reads them.
import { INITIAL_SESSION, type FocusTechnique, type SessionState } from '../data/liveStores';
import type { NoteItem } from '../data/loaders';

export type Technique = FocusTechnique;
export const FREEFORM_TECHNIQUE: Technique = INITIAL_SESSION.technique;

/** An entry of the session store's updates list. */
export interface DashboardUpdate {
  id: string;
  kind: string;
  icon: string;
  title: string;
  body: string;
  time: string;
  unread: boolean;
}

export type SessionNote = NoteItem;

export const updatesOf = (state: SessionState): DashboardUpdate[] => state.notifications as DashboardUpdate[];
export const notesOf = (state: SessionState): SessionNote[] => state.notes as SessionNote[];
