// The analytics pages' shared feeds and charts.
export { useReportRange, setReportRange, getReportRange, DEFAULT_REPORT_RANGE } from './useReportRange';
export { useSteadyRecords, type SteadyRecords } from './useSteadyRecords';
export { ColumnChart, type ChartColumn, type ColumnPart, type ColumnChartProps } from './charts/ColumnChart';
export { HeatGrid, HeatScale, type HeatCell, type HeatRow, type HeatGridProps } from './charts/HeatGrid';
export { MeterBar } from './charts/MeterBar';
export { useGrowIn, growDelay } from './charts/useGrowIn';
export { useAppRows, APP_ROWS_PREFIX } from './useAppRows';
export { useTrackedDays, trackedDaysFrom, type TrackedDays } from './useTrackedDays';
export { useOnboardingGuess, parseOnboardingGuess, type OnboardingGuess } from './useOnboardingGuess';
export { AnalyticsNav, ANALYTICS_PAGES, type AnalyticsNavProps } from './AnalyticsNav';
