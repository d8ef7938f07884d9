// The report panels: pure views of the session records they are given.
export { DailyAllocation, allocationScaleTop, type DailyAllocationProps } from './DailyAllocation';
export { TopAppsPanel, TOP_APPS_CAPTION, type TopAppsPanelProps, type PanelIcon } from './TopAppsPanel';
export { ActivityHeatmap, averageHourMatrix, heatShade } from './ActivityHeatmap';
export { ActiveShareChart, type ActiveShareChartProps } from './ActiveShareChart';
export { SessionLog } from './SessionLog';
export { TimeByProject, projectTimes, projectDonutLabel, PROJECT_DONUT_RADIUS, type TimeByProjectProps } from './TimeByProject';
export { Panel, PanelEmpty, panelProjects, usePanelProjects, EMPTY_PERIOD_TEXT, type PanelProject } from './panelKit';
