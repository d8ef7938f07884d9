import { useEffect } from 'react';
import type { ProviderCore } from './core';
import { keepSameTotals } from './helpers';
import { LOG, SUSPEND_NOTICE_TITLE, suspendNoticeBody } from './shared';

/** What the tracking clock calls back. */
export function useClockCallbacks(core: ProviderCore) {
  const { tracker, deps, timerSpeed, setIsTracking, setActivityStatus, setCurrentEntry, setTemplateBreak, setDayTotals, automationsRef, readSwitches } = core;

  useEffect(() => {
    tracker.onActivity((status) => {
      console.log(LOG, 'Activity status changed:', status);
      setActivityStatus(status);
    });
    tracker.onTime((productive, idle, breakTime) => setDayTotals(keepSameTotals({ productive, idle, breakTime })));
    tracker.onEntry((entry) => {
      setCurrentEntry(entry);
      setIsTracking(entry.is_active);
      setTemplateBreak(tracker.isTemplateBreakActive());
      readSwitches();
    });
    tracker.onSuspendStop((atIso) => {
      automationsRef.current.onSuspendClose?.(atIso);
      setIsTracking(false);
      setCurrentEntry(null);
      setActivityStatus('away');
      setTemplateBreak(false);
      deps.broadcastDataChanged('time-entries');
      const notice = { title: SUSPEND_NOTICE_TITLE, body: suspendNoticeBody(atIso), type: 'info' as const };
      if (automationsRef.current.showNotice) automationsRef.current.showNotice(notice);
      else console.log(LOG, notice.title, notice.body);
    });
    return () => tracker.clearCallbacks();
  }, [deps, readSwitches, tracker]);

  useEffect(() => {
    tracker.setTimeAcceleration(timerSpeed);
    if (timerSpeed !== 1) console.log(LOG, '\u26a1 Timer speed changed to:', `${timerSpeed}x`);
  }, [timerSpeed, tracker]);
}
