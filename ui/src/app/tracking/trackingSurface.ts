// Whether the main window's tracking surface is up: the automations and reminders run only then.

export interface TrackingSurfaceInputs {
  isMainWindow: boolean;
  gateResolved: boolean;
  screen: string;
  /** Sign-in, connect-required, re-consent, start-up restore or account recovery covers the screen. */
  blockingScreen: boolean;
}

export function trackingSurfaceActive(inputs: TrackingSurfaceInputs): boolean {
  return inputs.isMainWindow && inputs.gateResolved && inputs.screen === 'tracking' && !inputs.blockingScreen;
}
