// The four-scene product showcase beside the sign-in screens and the journey's name step: it plays
// while on screen and visible, holds while hovered, and stands still under reduced motion.
import './kit.css';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { CandleArt } from '../../components/CandleArt';
import { useReducedMotion } from '../useReducedMotion';
import { BrandLogo } from './BrandLogo';
import { MockNotification, MockWidget, PointerArrow, SceneStage } from './illustrations';
import {
  SHOWCASE_CROSSFADE_MS,
  SHOWCASE_SCENES,
  advanceClock,
  clockAt,
  isShowcaseStill,
  pauseClock,
  restartScene,
  resumeClock,
  startSceneOf,
  timeLeft,
  type ShowcaseClock,
} from './showcaseClock';
import { clockText, hoursText, useElapsed } from './timers';

/** What a still scene shows: each scene at its settled moment. */
const SETTLED_MS = 100000;

const after = (elapsed: number, ms: number) => elapsed >= ms;

function StartScene({ elapsed, still }: { elapsed: number; still: boolean }) {
  const on = !still && after(elapsed, 1150);
  const seconds = 42 * 60 + (on ? Math.floor(((elapsed - 1150) / 1000) * 83) : 0);
  return (
    <div className={['ob-sc-start', on ? 'is-on' : ''].filter(Boolean).join(' ')}>
      <div className="ob-sc-card">
        <div className="ob-sc-card__project">
          <span className="ob-sc-dot" style={{ background: '#51D982' }} />
          <span>Personal Projects</span>
          <Icon name="chevron-down" size={14} />
        </div>
        <div className="ob-sc-card__candle">
          <CandleArt size={84} stage={3} lit={on || still} animate={!still} />
        </div>
        <p className="ob-sc-card__label">Total hours today</p>
        <p className="ob-sc-card__time">{clockText(seconds)}</p>
        <p className="ob-sc-card__status"><span className="ob-sc-pulse" />Tracking</p>
        <div className="ob-sc-card__row">
          <span><Icon name="flame" size={14} /> Focus 50m</span>
          <span><Icon name="coffee" size={14} /> Break 10m</span>
        </div>
        <span className="ob-sc-card__start"><Icon name={on ? 'pause' : 'play'} size={16} /></span>
      </div>
      {!still ? <PointerArrow pressed={after(elapsed, 950) && !after(elapsed, 1250)} style={{ opacity: after(elapsed, 1800) ? 0 : 1 }} /> : null}
    </div>
  );
}

const FOLLOW_WINDOWS = [
  { app: 'vscode', title: 'tracker.ts — Zendaro', at: 250, start: 3, width: 36, time: '1h 50m', name: 'VS Code' },
  { app: 'figma', title: 'Homepage — Figma', at: 1250, start: 41, width: 28, time: '1h 25m', name: 'Figma' },
  { app: 'chrome', title: 'zendaro.app', at: 2250, start: 71, width: 25, time: '1h 15m', name: 'Chrome' },
] as const;

function FollowScene({ elapsed }: { elapsed: number }) {
  return (
    <div className="ob-sc-follow">
      <div className="ob-sc-windows">
        {FOLLOW_WINDOWS.map((win, index) => (
          <div key={win.app} className={['ob-sc-window', after(elapsed, win.at) ? 'is-open' : ''].filter(Boolean).join(' ')} style={{ zIndex: index + 1, translate: `${index * 26}px ${index * 20}px` }}>
            <div className="ob-sc-window__bar"><span /><span /><span /><em>{win.title}</em></div>
            <div className="ob-sc-window__body"><BrandLogo id={win.app} size={26} /></div>
          </div>
        ))}
      </div>
      <div className="ob-sc-sheet">
        <p className="ob-sc-sheet__title">Timesheet</p>
        <p className="ob-sc-sheet__range">Today · 09:00–12:00</p>
        {FOLLOW_WINDOWS.map((win) => (
          <div key={win.app} className={['ob-sc-sheet__row', after(elapsed, win.at + 120) ? 'is-shown' : ''].filter(Boolean).join(' ')}>
            <span className="ob-sc-sheet__name"><BrandLogo id={win.app} size={16} />{win.name}</span>
            <span className="ob-sc-sheet__track">
              <span className="ob-sc-sheet__bar" style={{ left: `${win.start}%`, width: after(elapsed, win.at + 260) ? `${win.width}%` : '0%' }} />
            </span>
            <span className="ob-sc-sheet__time">{win.time}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

function AwayScene({ elapsed }: { elapsed: number }) {
  const away = after(elapsed, 1700) && !after(elapsed, 3450);
  const back = after(elapsed, 3450);
  return (
    <div className={['ob-sc-away', after(elapsed, 650) ? 'is-zoomed' : ''].filter(Boolean).join(' ')}>
      <div className="ob-sc-desktop">
        <MockWidget size="lg" project="Client website" color="#4C93FF" time="1h 12m" away={away} idle={away} />
        {after(elapsed, 1700) ? (
          <div className="ob-sc-away__card">
            {back ? (
              <MockNotification icon="circle-check" label="Back to work" strong="Kept. Back to it." />
            ) : (
              <MockNotification icon="coffee" label="You stepped away" strong="Away 6m. Keep it or drop it?" actions={['Keep', 'Drop']} />
            )}
          </div>
        ) : null}
      </div>
    </div>
  );
}

const EARN_ROWS = [
  { name: 'Client website', color: '#4C93FF', minutes: 200, rate: 50 },
  { name: 'Brand refresh', color: '#C77D4C', minutes: 130, rate: 75 },
  { name: 'Mobile app', color: '#51D982', minutes: 240, rate: 60 },
] as const;
const EARN_TOTAL = Math.round(EARN_ROWS.reduce((sum, row) => sum + (row.minutes / 60) * row.rate, 0));
const dollars = (value: number) => `$${Math.round(value).toLocaleString('en-US')}`;
const easeOutCubic = (t: number) => 1 - (1 - t) ** 3;

function EarnScene({ elapsed }: { elapsed: number }) {
  const share = Math.min(1, Math.max(0, (elapsed - 1900) / 1000));
  return (
    <div className="ob-sc-earn">
      {EARN_ROWS.map((row, index) => (
        <div key={row.name} className={['ob-sc-earn__row', after(elapsed, 150 + index * 480) ? 'is-shown' : ''].filter(Boolean).join(' ')}>
          <span className="ob-sc-dot" style={{ background: row.color }} />
          <span className="ob-sc-earn__name">{row.name}</span>
          <span className="ob-sc-earn__time">{hoursText(row.minutes)}</span>
          <span className="ob-sc-earn__rate">${row.rate}/h</span>
          <span className="ob-sc-earn__amount">{dollars((row.minutes / 60) * row.rate)}</span>
        </div>
      ))}
      <div className="ob-sc-earn__total">
        <span>This week, across 3 projects</span>
        <strong>{dollars(EARN_TOTAL * easeOutCubic(share))}</strong>
      </div>
    </div>
  );
}

function Scene({ index, elapsed, still }: { index: number; elapsed: number; still: boolean }) {
  const id = SHOWCASE_SCENES[index].id;
  let drawing: ReactNode;
  if (id === 'start') drawing = <StartScene elapsed={elapsed} still={still} />;
  else if (id === 'follow') drawing = <FollowScene elapsed={elapsed} />;
  else if (id === 'away') drawing = <AwayScene elapsed={elapsed} />;
  else drawing = <EarnScene elapsed={elapsed} />;
  return <SceneStage scene={id}>{drawing}</SceneStage>;
}

function useDocumentVisible(): boolean {
  const [visible, setVisible] = useState(() => typeof document === 'undefined' || document.visibilityState !== 'hidden');
  useEffect(() => {
    const onChange = () => setVisible(document.visibilityState !== 'hidden');
    document.addEventListener('visibilitychange', onChange);
    return () => document.removeEventListener('visibilitychange', onChange);
  }, []);
  return visible;
}

function useOnScreen(element: HTMLElement | null): boolean {
  const [onScreen, setOnScreen] = useState(true);
  useEffect(() => {
    if (!element || typeof IntersectionObserver !== 'function') return;
    const observer = new IntersectionObserver((entries) => setOnScreen(entries.some((entry) => entry.isIntersecting)));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return onScreen;
}

export interface FeatureShowcaseProps {
  still?: boolean;
  startScene?: number;
}

export function FeatureShowcase({ still: stillProp, startScene }: FeatureShowcaseProps) {
  const reduced = useReducedMotion();
  const still = isShowcaseStill(stillProp, reduced);
  const first = startSceneOf(startScene);
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const visible = useDocumentVisible();
  const onScreen = useOnScreen(root);
  const [hovered, setHovered] = useState(false);
  const [scene, setScene] = useState(first);
  const [leaving, setLeaving] = useState<number | null>(null);
  const [run, setRun] = useState(0);
  const clock = useRef<ShowcaseClock>(clockAt(first));
  const playing = !still && visible && onScreen && !hovered;

  const show = useCallback((next: number, from: number) => {
    setScene(next);
    setLeaving(from);
    setRun((value) => value + 1);
  }, []);

  useEffect(() => {
    if (still) {
      clock.current = clockAt(first);
      setScene(first);
      setLeaving(null);
    }
  }, [still, first]);

  useEffect(() => {
    if (!playing) {
      clock.current = pauseClock(clock.current, performance.now());
      return;
    }
    clock.current = resumeClock(clock.current, performance.now());
    let timer = 0;
    const schedule = () => {
      const left = timeLeft(clock.current, performance.now()) ?? 0;
      timer = window.setTimeout(() => {
        const before = clock.current.scene;
        clock.current = advanceClock(clock.current, performance.now());
        if (clock.current.scene !== before) show(clock.current.scene, before);
        schedule();
      }, left);
    };
    schedule();
    return () => window.clearTimeout(timer);
  }, [playing, show]);

  useEffect(() => {
    if (leaving === null) return;
    const id = window.setTimeout(() => setLeaving(null), SHOWCASE_CROSSFADE_MS);
    return () => window.clearTimeout(id);
  }, [leaving, run]);

  const onLeave = () => {
    clock.current = restartScene(clock.current);
    setRun((value) => value + 1);
    setHovered(false);
  };

  const elapsed = useElapsed({ enabled: !still, playing, resetKey: `${scene}:${run}` });
  const shownElapsed = still ? SETTLED_MS : elapsed;
  const heading = SHOWCASE_SCENES[scene];
  const leavingHeading = leaving !== null && leaving !== scene ? SHOWCASE_SCENES[leaving] : null;

  return (
    <div
      ref={setRoot}
      className={['ob-showcase', still ? 'is-still' : ''].filter(Boolean).join(' ')}
      data-showcase-scene={heading.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={onLeave}
    >
      <div className="ob-showcase__headings">
        {leavingHeading ? (
          <p key={`out-${leavingHeading.id}`} className="ob-showcase__heading is-leaving" aria-hidden="true">
            {leavingHeading.heading} <em>{leavingHeading.emphasis}</em>
          </p>
        ) : null}
        <p key={`in-${heading.id}`} className="ob-showcase__heading">
          {heading.heading} <em>{heading.emphasis}</em>
        </p>
      </div>
      <div className="ob-showcase__scenes">
        {leaving !== null && leaving !== scene ? (
          <div key={`out-${leaving}`} className="ob-showcase__scene is-leaving"><Scene index={leaving} elapsed={SETTLED_MS} still={false} /></div>
        ) : null}
        <div key={`in-${scene}-${run}`} className="ob-showcase__scene"><Scene index={scene} elapsed={shownElapsed} still={still} /></div>
      </div>
    </div>
  );
}

