// The tracking pieces the window views mount: the main window's handlers and sender inside its
// shell, the mirror take-over in the dashboard and the widget.
export { MainWindowTracking, MirrorTracking, useActiveProjectFollower, useActiveProjectToDashboard, useLiveSnapshotMirror, useLiveSnapshotSender, useTrackingRequestHandlers } from './MainWindowTracking';
export { createRequestHandlers, isOnBreak, readRequest } from './requestHandlers';
export { trackingSurfaceActive, type TrackingSurfaceInputs } from './trackingSurface';
