export * from './focusScore';
export * from './appVisits';
