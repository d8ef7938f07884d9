// React's way into the updater: the main window hosts it, every other surface follows it.
import { useEffect, useState } from 'react';
import { getUpdaterService } from './UpdaterService';
import type { UpdateState } from './updateState';

/** Mounted once in the main window: the relay for the other windows and the automatic checks. */
export function useUpdaterHost(): void {
  useEffect(() => getUpdaterService().startUpdateSchedule(), []);
}

/** This window's update state, following the main window's from the others. */
export function useUpdateStatus(): UpdateState {
  const [state, setState] = useState<UpdateState>(() => getUpdaterService().getUpdateState());
  useEffect(() => {
    const service = getUpdaterService();
    const stop = service.subscribeUpdateState(setState, { crossWindow: true });
    // A change between the first render and the subscription is not missed.
    setState(service.getUpdateState());
    return stop;
  }, []);
  return state;
}
