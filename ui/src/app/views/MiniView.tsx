// The transparent widget window. Its page beats "widget:alive" so the main window knows it lives.
import { useEffect } from 'react';
import { emitTo, isDesktopHost } from '../../platform';
import { useAuxAccess } from './useAuxAccess';
import { MirrorTracking } from '../tracking/MainWindowTracking';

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
      {access === 'allowed' ? <div className="mini-view" aria-label="Zendaro widget" /> : null}
    </>
  );
}
