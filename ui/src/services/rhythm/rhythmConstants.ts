// The measures every rhythm text and rule is built from; the page's texts quote them.
export const WINDOW_DAYS = 28;
export const TRACKED_DAY_MINUTES = 15;
export const DAYS_FOR_A_NAME = 5;
export const NAME_DAY = 7;
/** Minutes before 04:00 belong to the night before. */
export const DAY_START_MINUTE = 240;
export const DAY_MINUTES = 1440;
export const STRETCH_PAUSE_MINUTES = 5;
export const STRETCH_MEDIAN_MINUTES = 5;
export const DEEP_STRETCH_MINUTES = 45;
export const SPLIT_GAP_MINUTES = 120;
export const PACED_STRETCH_MINUTES = 90;
export const PAUSE_MEDIAN_MAX_MINUTES = 180;
export const STEADY_WEEKDAY_MINUTES = 90;
export const OPENER_MIN_DAYS = 3;
export const BUSIEST_MIN_DAYS = 2;
export const BUSIEST_MIN_WEEKDAYS = 2;
export const PEAK_MIN_DAYS = 3;
/** Sums of minutes are compared with this much slack, so 15.0000000001 and 14.9999999999 agree. */
export const ROUNDING = 1e-9;
