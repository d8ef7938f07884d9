// The dashboard window's data layer: every page reads through it.
export * from '../../services/localDb/plan';
export * from './projectModel';
export * from './rangeAggregates';
export * from './liveStores';
export * from './queryCache';
export * from './loaders';
export * from './dataHooks';
export * from './profileSummary';
export { AppIcon, iconFileAddress, type AppIconProps } from './AppIcon';
export { appLogo } from './appLogos';
