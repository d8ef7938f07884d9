// What the timeline views draw, from session records and notes: check-in spans, hidden and
// grouped short sessions, lanes, activity stretches and their folding, gaps and item details.
// Pure functions; the current time is always passed in.
// Each part is its own module; this one keeps the one import path the views use.
export { LONG_STRETCH_MS, MINUTE_MS, MIN_SHORT_RUN, SHORT_GROUP_GAP_MS, SHORT_SESSION_MS, STRETCH_JOIN_GAP_MS } from './segmentationRules';
export * from './checkInSpans';
export * from './sessionGroups';
export * from './typeStretches';
export * from './itemDetail';
