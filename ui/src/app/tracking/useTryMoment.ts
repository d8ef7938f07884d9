// Main listens for Settings' "Try it" from the start; the code that answers it loads with the
// first try, so main's first paint does not wait for it.
import { useRef } from 'react';
import { emitTo, useNativeEvent } from '../../platform';
import { useCurrentUserOrNull } from '../../services/user/UserProvider';
import { useOptionalTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { TRY_EVENT, TRY_RESULT_EVENT } from '../../newlook/settings/rules/moments';
import { widgetMomentIds } from '../../services/widget/widgetChannel';
import type { TryProfile } from './tryMoment';

const LOAD_FAILED_LOG = '[APP] Try it failed:';

export function useTryMoment({ enabled, rebuild }: { enabled: boolean; rebuild: () => Promise<boolean> }): void {
  const tracking = useOptionalTimeTracking();
  const profile = useCurrentUserOrNull() as TryProfile | null;
  const latest = useRef({ tracking, profile, rebuild });
  latest.current = { tracking, profile, rebuild };
  const runner = useRef<Promise<(payload: unknown) => Promise<void>> | null>(null);

  useNativeEvent(
    TRY_EVENT,
    (payload) => {
      runner.current ??= import('./tryMoment').then(({ createMainTryMoment, trySourcesOf }) =>
        createMainTryMoment({
          sources: () => (latest.current.tracking ? trySourcesOf(latest.current.tracking, latest.current.profile) : null),
          rebuild: () => latest.current.rebuild(),
        }),
      );
      runner.current.then(
        (tryMoment) => tryMoment(payload),
        (error: unknown) => {
          // Loaded again by the next try; this one still gets its answer.
          runner.current = null;
          console.error(LOAD_FAILED_LOG, error);
          const { key, requestId } = (payload && typeof payload === 'object' ? payload : {}) as { key?: unknown; requestId?: unknown };
          if (typeof key === 'string' && (widgetMomentIds as readonly string[]).includes(key)) {
            void emitTo('dashboard', TRY_RESULT_EVENT, { key, ...(typeof requestId === 'string' ? { requestId } : {}), delivered: false, reason: 'no-answer' }).catch(() => undefined);
          }
        },
      );
    },
    { enabled },
  );
}
