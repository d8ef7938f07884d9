// The missed asks of today and yesterday, read from the log main writes; another window's write
// reaches this one as a "storage" event.

import { useEffect, useState } from 'react';
import { isCheckInAsksKey, readRecentMissedCheckIns, type MissedCheckIn } from './checkInPrompts';

export function useMissedCheckIns(userId: string | null, now: () => number = Date.now): MissedCheckIn[] {
  const [missed, setMissed] = useState<MissedCheckIn[]>(() => (userId ? readRecentMissedCheckIns(userId, now()) : []));
  useEffect(() => {
    if (!userId) {
      setMissed([]);
      return undefined;
    }
    setMissed(readRecentMissedCheckIns(userId, now()));
    const onStorage = (event: StorageEvent) => {
      if (isCheckInAsksKey(event.key, userId)) setMissed(readRecentMissedCheckIns(userId, now()));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [userId, now]);
  return missed;
}
