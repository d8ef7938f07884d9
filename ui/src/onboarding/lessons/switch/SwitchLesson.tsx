// The switch lesson: while the practice runs, the person leaves the window for other apps and the
// lesson lists what it caught, from the window's focus and the frontmost app sampled once a second.
import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import { Icon } from '../../../components/Icon/Icon';
import { getCurrentWindow, isDesktopHost } from '../../../platform';
import { appLogo } from '../../../newlook/data/appLogos';
import { getActiveAppWindow, getAppEntriesSummary, getAppIconsDir } from '../../../services/localDb';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { AppGlyph } from '../../../widget/cards/AppGlyph';
import { appLetter } from '../../../widget/cards/glyph';
import type { JourneyAnswers } from '../../model/answers';
import { LessonWidget } from '../../practice/LessonWidget';
import { lessonProject } from '../../practice/lessonProject';
import { practiceErrorText, type PracticeSession } from '../../practice/practiceSession';
import { usePracticeView } from '../../practice/usePracticeSession';
import type { LessonClock } from '../timer/TimerLesson';
import { infoToast, doneToast, useLessonToast, togglePractice } from '../widget/togglePractice';
import {
  ANOTHER_APP,
  DOCK_APPS,
  ICON_RETRY_MS,
  PRACTICE_SECONDS,
  SAMPLE_EVERY_MS,
  awaySeconds,
  caughtRows,
  caughtTime,
  followReducer,
  iconAddressFor,
  namesWithoutIcon,
  reopenedFollow,
  sampledApp,
  shortAppName,
  switchView,
  type FollowEvent,
  type IconRow,
} from './followRules';
import './switchLesson.css';

export const SWITCH_TEXTS = {
  readyTitle: 'Your candle is running.',
  readyText: `Go work anywhere for ${PRACTICE_SECONDS} seconds. I'll follow you.`,
  trackingText: "Here's what I caught so far.",
  backTitle: 'Welcome back.',
  idleTitle: 'Light the candle first.',
  idleText: "There's nothing to follow until your time is running.",
  otherTitle: 'Another session is running.',
  otherText: 'The practice starts its own. Your session is saved when it stops.',
  start: 'Start the practice',
  takeOver: 'Stop it and start the practice',
  startFailed: 'Couldn’t start the practice. Please try again.',
  startHere: 'Start here',
  caught: 'What I caught',
  tryHere: 'or try it here',
  tryAnother: 'Try another here',
  dock: 'Apps to switch to',
  breakHint: 'Starts a break when you need one',
  panelHint: 'Opens the full tracking panel',
} as const;

export const trackingIn = (app: string) => `Tracking your time in ${app}`;
export const welcomeBack = (seconds: number) => `Welcome back: ${seconds}s in another app`;

/** What the lesson reads from the desktop; tests hand their own. */
export interface SwitchDeps {
  frontmostApp(): Promise<string | null>;
  iconRows(): Promise<IconRow[]>;
  iconsDir(): Promise<string | null>;
  /** Resolves true when the image at the address loads. */
  imageLoads(address: string): Promise<boolean>;
  now(): number;
  /** The host window's own focus changes (the desktop's window focus); returns the unsubscribe. */
  onWindowFocus(handler: (focused: boolean) => void): () => void;
}

export const pageSwitchDeps: SwitchDeps = {
  frontmostApp: async () => (await getActiveAppWindow())?.app_name ?? null,
  iconRows: () => getAppEntriesSummary({ scope: 'today', groupByWindow: false }),
  iconsDir: getAppIconsDir,
  imageLoads: (address) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(true);
      image.onerror = () => resolve(false);
      image.src = address;
    }),
  now: () => Date.now(),
  onWindowFocus: (handler) => {
    if (!isDesktopHost()) return () => undefined;
    let stop: (() => void) | null = null;
    let gone = false;
    getCurrentWindow()
      .onFocusChanged(handler)
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch(() => undefined);
    return () => {
      gone = true;
      stop?.();
    };
  },
};

const pageClock: LessonClock = {
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (id) => window.clearTimeout(id as number),
  setInterval: (run, ms) => window.setInterval(run, ms),
  clearInterval: (id) => window.clearInterval(id as number),
};

export interface SwitchLessonProps {
  answers: JourneyAnswers;
  practice: PracticeSession;
  /** The journey's keeper of the record across visits of the step. */
  memory: { switchVisits: unknown };
  clock?: LessonClock;
  deps?: SwitchDeps;
}

export function SwitchLesson({ answers, practice, memory, clock = pageClock, deps = pageSwitchDeps }: SwitchLessonProps) {
  const t = useTimeTracking();
  usePracticeView(practice);
  const running = practice.running;
  const external = practice.external;
  const busy = practice.busy;

  const [state, dispatch] = useReducer(followReducer, memory.switchVisits, reopenedFollow);
  memory.switchVisits = state;
  const live = useRef({ state, deps });
  live.current = { state, deps };

  const { toast, show } = useLessonToast(clock, state.away !== null);
  const [alert, setAlert] = useState<string | null>(null);
  const [dockOpen, setDockOpen] = useState(false);
  const [icons, setIcons] = useState<Record<string, string>>({});
  const [, setTick] = useState(0);

  const send = useCallback((event: FollowEvent) => dispatch(event), []);

  // Following: on only while the practice runs; turning off closes the pick and drops a trip.
  useEffect(() => {
    if (!running) return;
    const leave = () => send({ type: 'leave', at: live.current.deps.now() });
    const back = () => send({ type: 'return', at: live.current.deps.now() });
    const onVisibility = () => (document.visibilityState === 'hidden' ? leave() : back());
    window.addEventListener('blur', leave);
    window.addEventListener('focus', back);
    document.addEventListener('visibilitychange', onVisibility);
    // The page's blur does not always follow the desktop window's focus: both are heard, and the
    // follow rules ignore a second leave or a return without a trip.
    const stopHost = live.current.deps.onWindowFocus((focused) => (focused ? back() : leave()));
    if (!document.hasFocus()) leave();
    return () => {
      window.removeEventListener('blur', leave);
      window.removeEventListener('focus', back);
      document.removeEventListener('visibilitychange', onVisibility);
      stopHost();
      send({ type: 'cancel', at: live.current.deps.now() });
    };
  }, [running, send]);

  // While a trip is open the frontmost app is sampled every second.
  const tripId = state.away?.id ?? null;
  useEffect(() => {
    if (tripId === null) return;
    let gone = false;
    const sample = () => {
      live.current.deps
        .frontmostApp()
        .catch(() => null)
        .then((app) => {
          if (gone) return;
          const before = live.current.state.away?.current?.app ?? null;
          const { app: named } = sampledApp(app);
          send({ type: 'sample', at: live.current.deps.now(), trip: tripId, app });
          if (named !== null && named !== before) show(infoToast(trackingIn(shortAppName(named))));
        });
    };
    const id = clock.setInterval(sample, SAMPLE_EVERY_MS);
    return () => {
      gone = true;
      clock.clearInterval(id);
    };
  }, [tripId, clock, send, show]);

  // A counted trip: the welcome back, and the icons of its apps looked up now and again later.
  const trips = state.trips;
  const seenTrips = useRef(trips);
  useEffect(() => {
    if (trips === seenTrips.current) return;
    seenTrips.current = trips;
    const last = live.current.state.lastTrip;
    if (last) show(doneToast(welcomeBack(awaySeconds(last.awayMs))));
    let gone = false;
    const lookUp = async () => {
      const names = namesWithoutIcon(live.current.state.apps, icons);
      if (names.length === 0) return;
      const { deps: d } = live.current;
      const [rows, dir] = await Promise.all([d.iconRows().catch(() => [] as IconRow[]), d.iconsDir().catch(() => null)]);
      for (const name of names) {
        const address = iconAddressFor(rows, dir, name);
        if (address && (await d.imageLoads(address)) && !gone) setIcons((was) => ({ ...was, [name]: address }));
      }
    };
    void lookUp();
    const id = clock.setTimeout(() => void lookUp(), ICON_RETRY_MS);
    return () => {
      gone = true;
      clock.clearTimeout(id);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trips, clock, show]);

  // An open pick's time runs in the list.
  const picking = state.picked !== null;
  useEffect(() => {
    if (!picking) return;
    const id = clock.setInterval(() => setTick((n) => n + 1), SAMPLE_EVERY_MS);
    return () => clock.clearInterval(id);
  }, [picking, clock]);

  const start = () => {
    setAlert(null);
    const intent = { projectId: answers.projectId };
    (external ? practice.takeOver(intent) : practice.start(intent)).catch((error: unknown) => {
      console.warn('[onboarding] the practice did not start', error);
      setAlert(practiceErrorText(error, SWITCH_TEXTS.startFailed));
    });
  };

  const pickApp = (name: string, mark: string) => {
    send({ type: 'pick', at: deps.now(), name, mark });
    show(infoToast(trackingIn(name)));
  };

  const view = switchView(state, running);
  const rows = caughtRows(state, deps.now());
  const project = lessonProject({
    projects: t.projects,
    practiceProjectId: running ? (t.currentEntry?.project_id ?? null) : null,
    answersProjectId: answers.projectId,
    activeProjectId: t.activeProject?.id ?? null,
  });

  let ring: ReactNode;
  let title: string;
  let text: string;
  if (view === 'ready') {
    ring = <span className="sl-ring__text">{`${PRACTICE_SECONDS}s`}</span>;
    title = SWITCH_TEXTS.readyTitle;
    text = SWITCH_TEXTS.readyText;
  } else if (view === 'tracking') {
    const logo = appLogo(state.picked!.mark);
    ring = logo ? <img src={logo} alt="" width={34} height={34} /> : <Icon name="app-window" size={28} />;
    title = `Tracking your time in ${state.picked!.name}.`;
    text = SWITCH_TEXTS.trackingText;
  } else if (view === 'back') {
    ring = <Icon name="check" size={30} />;
    title = SWITCH_TEXTS.backTitle;
    text = `You were away ${awaySeconds(state.lastTrip!.awayMs)}s. Here's what I caught.`;
  } else {
    ring = <Icon name="play" size={28} />;
    title = external ? SWITCH_TEXTS.otherTitle : SWITCH_TEXTS.idleTitle;
    text = external ? SWITCH_TEXTS.otherText : SWITCH_TEXTS.idleText;
  }

  const widgetShown = running || practice.seconds > 0;
  const toggle = () => togglePractice({ practice, projectId: answers.projectId, toast: show });

  return (
    <div className="sl-stage" data-lesson="switch" data-view={view}>
      <section className="sl-card" aria-label="Switch lesson">
        <div className={`sl-ring is-${view}`} aria-hidden="true">
          {ring}
        </div>
        <h2 className="sl-title">{title}</h2>
        <p className="sl-text">{text}</p>
        {view === 'idle' && (
          <div className="sl-start">
            <button type="button" className="ob-button sl-start__button" disabled={busy} onClick={start}>
              {external ? SWITCH_TEXTS.takeOver : SWITCH_TEXTS.start}
            </button>
            {!busy && (
              <span className="sl-pointer" role="status">
                {SWITCH_TEXTS.startHere}
              </span>
            )}
          </div>
        )}
        {alert && (
          <p className="sl-alert" role="alert">
            {alert}
          </p>
        )}
        <h3 className="sl-list__title">{SWITCH_TEXTS.caught}</h3>
        <ul className="sl-list" aria-label={SWITCH_TEXTS.caught}>
          {rows.map((row, index) => (
            <li key={`${index}-${row.app}`} className={`sl-row${row.open ? ' is-open' : ''}`} data-open={row.open ? 'true' : undefined}>
              <span className="sl-row__icon">
                <RowIcon app={row.app} mark={row.mark} known={row.known} icon={icons[row.app] ?? null} />
              </span>
              <span className="sl-row__name">{row.app}</span>
              <span className="sl-row__time">{caughtTime(row.ms)}</span>
            </li>
          ))}
        </ul>
        {running && !dockOpen && (
          <button type="button" className="sl-try" onClick={() => setDockOpen(true)}>
            {rows.length > 0 ? SWITCH_TEXTS.tryAnother : SWITCH_TEXTS.tryHere}
          </button>
        )}
        {running && dockOpen && (
          <div className="sl-dock" role="group" aria-label={SWITCH_TEXTS.dock}>
            <p className="sl-dock__title">{SWITCH_TEXTS.dock}</p>
            <div className="sl-dock__apps">
              {DOCK_APPS.map((app) => (
                <button key={app.mark} type="button" className="sl-dock__app" onClick={() => pickApp(app.name, app.mark)}>
                  <img src={appLogo(app.mark) ?? undefined} alt="" width={30} height={30} />
                  <span>{app.name}</span>
                </button>
              ))}
            </div>
          </div>
        )}
      </section>
      <LessonWidget
        className={widgetShown ? 'is-shown' : 'is-waiting'}
        project={project}
        running={running}
        onBreak={practice.onBreak}
        external={external}
        busy={busy}
        seconds={practice.seconds}
        toast={toast}
        onToggle={toggle}
        onBreakToggle={() => show(infoToast(SWITCH_TEXTS.breakHint))}
        onOpenPanel={() => show(infoToast(SWITCH_TEXTS.panelHint))}
      />
    </div>
  );
}

function RowIcon({ app, mark, known, icon }: { app: string; mark: string | null; known: boolean; icon: string | null }) {
  if (mark !== null) {
    const logo = appLogo(mark);
    if (logo) return <img src={logo} alt="" width={24} height={24} />;
  }
  if (known && app !== ANOTHER_APP) return <AppGlyph app={app} sources={{ images: icon ? [icon] : [], letter: appLetter(app) }} size={24} />;
  return <Icon name="app-window" size={20} />;
}

