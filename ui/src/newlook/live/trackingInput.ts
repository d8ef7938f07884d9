// The tracking state the dashboard mirrors from the main window, in the tracking context's names.
// Until the tracking context reaches this window the bridge reads "not tracking".

export interface FocusSessionInfo {
  isActive?: boolean;
  sessionState?: string;
  sessionSeconds?: number;
  blockCountdownSeconds?: number;
  progress?: number;
  breakElapsedSeconds?: number;
  templateId?: string;
  templateName?: string;
  templateColor?: string;
  workDurationSeconds?: number | null;
  breakDurationSeconds?: number | null;
}

export interface TrackingEntry {
  id: string;
  project_id?: string | null;
  entry_type?: string;
  start_time?: string;
  note?: string | null;
}

export interface FocusTemplate {
  id: string;
  name: string;
  workDuration?: number | null;
  breakDuration?: number | null;
  color?: string;
  isDefault?: boolean;
}

export interface TrackingInput {
  isTracking: boolean;
  currentEntry: TrackingEntry | null;
  activeProject: { id: string; name: string } | null;
  focusSessionInfo: FocusSessionInfo | null;
  templateBreakActive: boolean;
  activeTemplateId: string | null;
  dailyGoalHours: number;
  liveTotalSeconds: number;
  liveSessionSeconds: number;
  liveIdleSeconds: number;
  liveBreakSeconds: number;
  liveProductiveSeconds: number;
  activityStatus: string;
  idleAnchorTime: number | null;
  productivityPercentage: number;
  lastContextSwitchApp: string | null;
}

export const NOT_TRACKING: TrackingInput = {
  isTracking: false,
  currentEntry: null,
  activeProject: null,
  focusSessionInfo: null,
  templateBreakActive: false,
  activeTemplateId: null,
  dailyGoalHours: 8,
  liveTotalSeconds: 0,
  liveSessionSeconds: 0,
  liveIdleSeconds: 0,
  liveBreakSeconds: 0,
  liveProductiveSeconds: 0,
  activityStatus: 'active',
  idleAnchorTime: null,
  productivityPercentage: 0,
  lastContextSwitchApp: null,
};
