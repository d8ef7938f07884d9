// Whether the journey shows a step with a stage beside it (the lessons, the project's tree): the
// main window then wants room for it. Set by the journey, read by the main window's frame.
type Listener = () => void;

let wanted = false;
const listeners = new Set<Listener>();

export function setJourneyStageShown(shown: boolean): void {
  if (shown === wanted) return;
  wanted = shown;
  for (const listener of [...listeners]) listener();
}

export const journeyStageShown = (): boolean => wanted;

export function subscribeJourneyStage(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
