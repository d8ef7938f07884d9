export {
  EMPTY_TRAY_MODEL,
  buildTrayModel,
  isTrayTrackingReady,
  pickTrayProjects,
  quickActionFeature,
  trayModelSignature,
  type TrayProject,
  type TrayQuickActionsModel,
  type TrayReadinessInputs,
} from './trayModel';
export { SHORTCUT_PREFERENCE_EVENT, useQuickActions, type QuickActionsInputs, type TrayTrackingState } from './useQuickActions';
export { relayShortcutPreference, shortcutTexts, useGlobalShortcutStatus, type GlobalShortcutStatus } from './useGlobalShortcutStatus';
