// The tracking engine: the session clock, its counting rules, and the context screens act through.
export { TimeTracker, getTimeTracker, DEFAULT_TRACKER_CONFIG, type TimeTrackerConfig, type StopOptions } from './timeTracker';
export { TimeTrackingProvider, useTimeTracking, type TimeTrackingValue, type TrackingProfile, type TrackingAutomations } from './TimeTrackingProvider';
export { TrackingRequestGuard, type TrackingRequestKind, type TrackingRequestRefusal } from './trackingRequestGuard';
export { buildLiveSnapshot, LIVE_SNAPSHOT_EVENT, type TrackingLiveSnapshot } from './liveSnapshot';
export { systemClock, type TrackingClock } from './clock';
