// The typed way to the native local store. Screens call these, never the *_local commands.
// Writes announce their data kind only after the command succeeded.
export * from './projects';
export * from './clients';
export * from './timeEntries';
export * from './activity';
export * from './appUsage';
export * from './appRules';
export * from './dataManagement';
export * from './legacyStubs';
export * from './workbookNotes';
export * from './sync';
