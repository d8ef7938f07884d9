// The transparent widget window: the desktop widget once access is settled, and the "widget:alive"
// beat by which the main window knows the page lives.
import { useEffect } from 'react';
import { emitTo, isDesktopHost } from '../../platform';
import { useAuxAccess } from './useAuxAccess';
import { MirrorTracking } from '../tracking/MainWindowTracking';
import { DesktopWidget } from '../../widget/DesktopWidget';

export const ALIVE_INTERVAL_MS = 5000;

export default function MiniView() {
  const access = useAuxAccess();
  useEffect(() => {
    if (!isDesktopHost()) return;
    const beat = () => void emitTo('main', 'widget:alive').catch(() => undefined);
    beat();
    const timer = window.setInterval(beat, ALIVE_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, []);
  return (
    <>
      <MirrorTracking />
      {access === 'allowed' ? <DesktopWidget /> : null}
    </>
  );
}
