// The updater, the release notes and the running version; plus two time rules that live here.
export {
  UPDATE_APPLY_EVENT,
  UPDATE_CHECK_EVENT,
  UPDATE_CHECK_INTERVAL_MS,
  UPDATE_STATUS_EVENT,
  UPDATE_STATUS_REMOTE_EVENT,
  UPDATE_STATUS_REQUEST_EVENT,
  UpdaterService,
  checkForUpdate,
  getUpdateState,
  getUpdaterService,
  installUpdate,
  requestUpdateCheck,
  requestUpdateRestart,
  startUpdateRelay,
  startUpdateSchedule,
  subscribeUpdateState,
  type UpdaterRole,
} from './UpdaterService';
export { IDLE_STATE, updatePercent, type UpdatePhase, type UpdateState } from './updateState';
export { updateStatusSpokenText, updateStatusText, type UpdateStatus } from './updateStatusText';
export { UpdateBrand, type UpdateBrandProps } from './UpdateBrand';
export { useUpdateStatus, useUpdaterHost } from './useUpdateStatus';
export { getAppVersion } from './appVersion';
export { RELEASE_NOTES, findReleaseNote, type ReleaseChange, type ReleaseNote } from './releaseNotes';
export { entryTimeParts, roundBillableSeconds, type EntryTimeParts, type RoundingRule } from './timeParts';
