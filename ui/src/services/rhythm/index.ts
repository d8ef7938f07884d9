// The rhythm engine: the last 28 days measured, named and scheduled, all on the device.
export * from './rhythmConstants';
export * from './rhythmMath';
export * from './rhythmDates';
export * from './dayFacts';
export * from './rhythmFacts';
export * from './rhythmPersonas';
export * from './choosePersona';
export * from './unlockSchedule';
export * from './weekGlance';
