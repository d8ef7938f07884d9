// The thresholds and number checks the timeline's pure parts share.
export const MINUTE_MS = 60_000;
/** Shorter than a threshold t always means shorter than t − 1 ms. */
export const TOLERANCE_MS = 1;
export const SHORT_SESSION_MS = 300_000;
export const SHORT_GROUP_GAP_MS = 600_000;
export const MIN_SHORT_RUN = 2;
export const STRETCH_JOIN_GAP_MS = 120_000;
export const LONG_STRETCH_MS = 120_000;

export const isNum = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
export const shorter = (length: number, threshold: number) => length < threshold - TOLERANCE_MS;
