// The journey recap's framed page: the dashboard's today timeline, drawn only from the day its
// parent posts. It reads and writes no store: the cache never subscribes to other windows'
// changes, the profile is the day's and read-only, and the icons folder comes with the day.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { formatHHMM } from '../services/dateKeys';
import { installFileAddressConverter, isDesktopHost } from '../platform';
import { StaticUserProvider, type UserContextValue, type UserProfile } from '../services/user';
import { setCachedQueryData, stopDataChangedRefetch } from '../newlook/data/queryCache';
import { ICONS_DIR_KEY } from '../newlook/data/loaders';
import { DEFAULT_CURRENCY, setProjects } from '../newlook/data/projectModel';
import { clockStore } from '../newlook/data/liveStores';
import { TodayTimeline } from '../newlook/timeline/TodayTimeline';
import { assetAddress, fromPeer, readDay, readyMessage, sizeMessage, type DayMessage } from './timelineBridge';

export const CLOCK_TICK_MS = 15_000;
export const READ_ONLY_MESSAGE = 'The onboarding timeline is read-only.';

const NO_SPANS: never[] = [];
const nothing = () => undefined;
const readOnly = () => Promise.reject(new Error(READ_ONLY_MESSAGE));

function readOnlyUser(profile: DayMessage['day']['profile']): UserContextValue {
  const user: UserProfile = { id: 'onboarding-timeline', ...profile };
  return {
    currentUser: user,
    loading: false,
    error: null,
    setCurrentUser: nothing,
    refreshUser: async () => undefined,
    createUser: readOnly,
    updateUserData: readOnly,
    markOnboardingComplete: readOnly,
  };
}

/** Posts to the parent on this page's own origin; nothing when the page is not framed. */
function postToParent(message: unknown): void {
  if (window.parent === window) return;
  window.parent.postMessage(message, window.location.origin);
}

function applyDay(message: DayMessage): void {
  document.documentElement.setAttribute('data-theme', message.theme);
  const currency = message.day.profile.currency || DEFAULT_CURRENCY;
  setProjects(message.day.projects, currency);
  const prefix = message.day.assetPrefix;
  if (!isDesktopHost() && prefix) installFileAddressConverter((path) => assetAddress(prefix, path));
  setCachedQueryData(ICONS_DIR_KEY, message.day.iconsDir ?? null);
}

function useFrameClock(): void {
  useEffect(() => {
    const tick = () => clockStore.update({ clock: formatHHMM(Date.now()) });
    tick();
    const timer = window.setInterval(tick, CLOCK_TICK_MS);
    return () => window.clearInterval(timer);
  }, []);
}

function MeasuredDay({ message }: { message: DayMessage }) {
  const box = useRef<HTMLDivElement | null>(null);
  const user = useMemo(() => readOnlyUser(message.day.profile), [message.day.profile]);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    let last = -1;
    const report = () => {
      const height = Math.ceil(element.getBoundingClientRect().height);
      if (height === last) return;
      last = height;
      postToParent(sizeMessage(height));
    };
    report();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(report);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <StaticUserProvider value={user}>
      <div className="ob-timeline-frame" ref={box} data-frame-day={message.day.today}>
        <TodayTimeline
          records={message.day.records}
          today={message.day.today}
          spans={NO_SPANS}
          rows={message.day.rows}
          openSession={nothing}
          goCalendar={nothing}
          minSessionMs={message.minSessionMs}
        />
      </div>
    </StaticUserProvider>
  );
}

export function OnboardingTimelineFrame() {
  const [message, setMessage] = useState<DayMessage | null>(null);
  useFrameClock();
  useEffect(() => {
    stopDataChangedRefetch();
    const onMessage = (event: MessageEvent) => {
      if (!fromPeer(event, window.location.origin, window.parent === window ? null : window.parent)) return;
      const day = readDay(event.data);
      if (!day) return;
      applyDay(day);
      setMessage(day);
    };
    window.addEventListener('message', onMessage);
    postToParent(readyMessage());
    return () => window.removeEventListener('message', onMessage);
  }, []);
  if (!message) return null;
  return <MeasuredDay message={message} />;
}

export default OnboardingTimelineFrame;
