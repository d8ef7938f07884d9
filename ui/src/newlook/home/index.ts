export { DashboardHome, type DashboardHomeProps } from './DashboardHome';
export * from './homeModel';
export { appsFooter } from './homeCards';
export { donutSlices, donutLabel, OTHER_PROJECTS_ID } from './ProjectDonut';
