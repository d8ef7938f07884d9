// What the tray may offer, as pure rules: readiness, the model pushed to the native tray, and the
// signature that tells two models apart.
export interface TrayProject {
  id: string;
  name: string;
}

export interface TrayQuickActionsModel {
  trackingReady: boolean;
  isTracking: boolean;
  onBreak: boolean;
  activeProjectName: string | null;
  projects: TrayProject[];
}

export const EMPTY_TRAY_MODEL: Readonly<TrayQuickActionsModel> = Object.freeze({
  trackingReady: false,
  isTracking: false,
  onBreak: false,
  activeProjectName: null,
  projects: Object.freeze([]) as unknown as TrayProject[],
});

export const TRAY_PROJECT_LIMIT = 5;
export const RECENT_PROJECTS_FETCHED = 6;

export interface TrayReadinessInputs {
  isMainWindow: boolean;
  inDesktopShell: boolean;
  gateResolved: boolean;
  screen: string;
  identityGate: string;
  startupRestoreShowing: boolean;
  connectRequired: boolean;
  forcedAuthScreen: boolean;
  authTeardownRunning: boolean;
  reconsentShowing: boolean;
}

export function isTrayTrackingReady(state: TrayReadinessInputs): boolean {
  return (
    state.isMainWindow &&
    state.inDesktopShell &&
    state.gateResolved &&
    state.screen === 'tracking' &&
    state.identityGate !== 'auth-recovery' &&
    !state.startupRestoreShowing &&
    !state.connectRequired &&
    !state.forcedAuthScreen &&
    !state.authTeardownRunning &&
    !state.reconsentShowing
  );
}

export function pickTrayProjects(projects: readonly TrayProject[], excludedId: string | null, limit = TRAY_PROJECT_LIMIT): TrayProject[] {
  const taken = new Set<string>();
  const picked: TrayProject[] = [];
  for (const project of projects) {
    if (picked.length >= limit) break;
    if (project.id === excludedId || taken.has(project.id)) continue;
    taken.add(project.id);
    picked.push({ id: project.id, name: project.name });
  }
  return picked;
}

export function buildTrayModel(
  trackingReady: boolean,
  isTracking: boolean,
  onBreak: boolean,
  activeProject: TrayProject | null,
  recentProjects: readonly TrayProject[],
): TrayQuickActionsModel {
  if (!trackingReady) return EMPTY_TRAY_MODEL;
  return {
    trackingReady: true,
    isTracking,
    onBreak,
    activeProjectName: activeProject?.name ?? null,
    projects: pickTrayProjects(recentProjects, activeProject?.id ?? null),
  };
}

export function trayModelSignature(model: TrayQuickActionsModel): string {
  return JSON.stringify([
    model.trackingReady,
    model.isTracking,
    model.onBreak,
    model.activeProjectName,
    model.projects.map((project) => [project.id, project.name]),
  ]);
}

export function quickActionFeature(source: unknown, kind: unknown): string | null {
  if (source === 'shortcut' && kind === 'toggle') return 'global_shortcut';
  if (source === 'tray' && kind === 'toggle') return 'tray_toggle';
  if (source === 'tray' && kind === 'project') return 'tray_project';
  return null;
}
