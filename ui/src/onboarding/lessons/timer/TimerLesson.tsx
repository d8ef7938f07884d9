// The timer lesson: the real tracking popup, embedded and revealed part by part behind a click
// filter, the pointer and the tags that lead through it, and the lighting of the candle that starts
// the practice and moves the journey on.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import type { PlatformKind } from '../../../platform';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { TrackingPopup } from '../../../trackingPopup/TrackingPopup';
import { goalHoursOf, popupProjectItems, type PopupProjectItem } from '../../../trackingPopup/popupRules';
import type { JourneyAnswers } from '../../model/answers';
import { useReducedMotion } from '../../useReducedMotion';
import { LessonWidget } from '../../practice/LessonWidget';
import { lessonProject } from '../../practice/lessonProject';
import { practiceErrorText, type PracticeSession } from '../../practice/practiceSession';
import { usePracticeView } from '../../practice/usePracticeSession';
import {
  clickPasses,
  foldOffset,
  goalText,
  hiddenParts,
  lightingSchedule,
  MEASURE_EVERY_MS,
  partOf,
  POINTER_DELAY_MS,
  POPUP_SIZE,
  POPUP_SIZE_MAC,
  pointerPlacement,
  popupScale,
  stageAfterClick,
  stageAfterDurationEnter,
  stageAfterGotIt,
  stageOf,
  tagGoal,
  tagPlacement,
  TIMERS_TAG,
  type Box,
  type Stage,
} from './timerRules';
import './timerLesson.css';

export const TIMER_TEXTS = {
  startFailed: 'Couldn’t start the practice. Please try again.',
  stopFailed: 'Couldn’t stop the practice. Please try again.',
  projectFailed: 'Couldn’t change the project. Please try again.',
  otherTitle: 'Another session is running.',
  otherBody: 'The practice starts its own. Your session is saved when it stops.',
  takeOver: 'Stop it and start the practice',
  pickProject: 'Pick your project',
  chooseProject: 'Choose your project',
  chooseRhythm: 'Choose how you like to work',
  pickRhythm: 'Pick a rhythm',
  lightCandle: 'Click the candle to light it',
} as const;

export const PROJECT_CHANGE_LOG = "[onboarding] couldn't change the lesson popup's project";

/** The lesson's clock: the page's timers unless a test hands its own. */
export interface LessonClock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

const pageClock: LessonClock = {
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (id) => window.clearTimeout(id as number),
  setInterval: (run, ms) => window.setInterval(run, ms),
  clearInterval: (id) => window.clearInterval(id as number),
};

export interface TimerLessonProps {
  answers: JourneyAnswers;
  platform: PlatformKind;
  update: (patch: (answers: JourneyAnswers) => JourneyAnswers) => void;
  checkpoint: () => void;
  next: () => void;
  practice: PracticeSession;
  clock?: LessonClock;
}

interface Lighting {
  burst: boolean;
  landed: boolean;
  fold: { x: number; y: number } | null;
}

interface Guide {
  pointer: { x: number; y: number; flipped: boolean; label: string } | null;
  tag: { left: number; top: number; side: 'left' | 'right'; line: { x1: number; y1: number; x2: number; y2: number }; text: string } | null;
}

const NO_GUIDE: Guide = { pointer: null, tag: null };
const SAMPLE_ITEM = 'lesson-sample';
/** The width the home widget takes in the stage's bottom-left corner. */
const WIDGET_ROOM = 250;

function relativeBox(element: Element, origin: DOMRect): Box {
  const rect = element.getBoundingClientRect();
  return { left: rect.left - origin.left, top: rect.top - origin.top, width: rect.width, height: rect.height };
}

const marked = (part: string) => `[data-tp~="${part}"]`;

/** Every marker from the target up to the frame, innermost first. */
function markersOf(target: EventTarget | null, frame: Element): string[] {
  const found: string[] = [];
  let at = target instanceof Element ? target : null;
  while (at && at !== frame) {
    const tp = at.getAttribute('data-tp');
    if (tp) found.push(...tp.split(/\s+/));
    at = at.parentElement;
  }
  return found;
}

/** The guide for a stage, read off the popup as it is drawn now. */
function readGuide(stage: Stage, frame: HTMLElement, root: HTMLElement, goal: number): Guide {
  const origin = root.getBoundingClientRect();
  const stageWidth = origin.width;
  const find = (selector: string) => frame.querySelector(selector);
  const point = (target: Element | null, label: string): Guide => {
    if (!target) return NO_GUIDE;
    return { pointer: { ...pointerPlacement(relativeBox(target, origin), stageWidth), label }, tag: null };
  };
  const tag = (anchor: Element | null, text: string): Guide => {
    if (!anchor) return NO_GUIDE;
    const box = relativeBox(anchor, origin);
    const placed = tagPlacement(box, relativeBox(frame, origin), stageWidth);
    const x1 = placed.side === 'right' ? placed.left : placed.left + 236;
    return { pointer: null, tag: { left: placed.left, top: placed.top, side: placed.side, text, line: { x1, y1: placed.top, x2: placed.lineTo.x, y2: placed.lineTo.y } } };
  };
  switch (stage) {
    case 0: {
      const list = find(marked('tp-picker-list'));
      if (list) {
        const item = list.querySelector('[aria-checked="true"]') ?? list.querySelector('[role^="menuitem"]') ?? find(marked('tp-project'));
        return point(item, TIMER_TEXTS.chooseProject);
      }
      return point(find(marked('tp-project')), TIMER_TEXTS.pickProject);
    }
    case 1:
      return tag(find(marked('tp-total')), goalText(goal));
    case 2: {
      const presets = find(marked('tp-presets'));
      if (presets) {
        const preset = presets.querySelector('[aria-pressed="true"]') ?? presets.querySelector('button') ?? find(marked('tp-template'));
        return point(preset, TIMER_TEXTS.pickRhythm);
      }
      return point(find(marked('tp-template')), TIMER_TEXTS.chooseRhythm);
    }
    case 3:
      return tag(find(marked('tp-capsule-view')) ?? find(marked('tp-control-slot')), TIMERS_TAG);
    default:
      return point(find(marked('tp-core')), TIMER_TEXTS.lightCandle);
  }
}

/** The popup clear of the home widget's corner when the stage has the room, else centred. */
function popupLeft(stageWidth: number, popupWidth: number): number {
  const room = stageWidth - popupWidth;
  if (room <= 0) return 0;
  return room >= 2 * WIDGET_ROOM ? room / 2 : Math.min(WIDGET_ROOM, room);
}

function sameGuide(a: Guide, b: Guide): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The faded parts as style rules for this frame, from the stage's rule. */
function fadeRules(frameId: string, stage: Stage, presetsOpen: boolean): string {
  const scope = `[data-lesson-frame="${frameId}"]`;
  const faded = hiddenParts(stage, presetsOpen).map((part) => `${scope} ${marked(part)}`);
  const rules = faded.length > 0 ? [`${faded.join(',\n')} { opacity: 0.16; filter: blur(3px); pointer-events: none; }`] : [];
  if (stage < 4) rules.push(`${scope} ${marked('tp-core')} { pointer-events: none; }`);
  return rules.join('\n');
}

export function TimerLesson({ answers, platform, update, checkpoint, next, practice, clock = pageClock }: TimerLessonProps) {
  const t = useTimeTracking();
  usePracticeView(practice);
  const reduced = useReducedMotion();
  const stage = stageOf(answers.lesson.reveal);
  const running = practice.running;
  const busy = practice.busy;
  const external = practice.external;
  const otherRunning = t.isTracking && !running;

  const [message, setMessage] = useState<string | null>(null);
  const [lighting, setLighting] = useState<Lighting | null>(null);
  const [scale, setScale] = useState(1);
  const [stageWidth, setStageWidth] = useState(0);
  const [guide, setGuide] = useState<Guide>(NO_GUIDE);
  const [guideReady, setGuideReady] = useState(false);
  const [presetsOpen, setPresetsOpen] = useState(false);
  const [frameId] = useState(() => `timer-${Math.random().toString(36).slice(2, 10)}`);
  // Coming back to the step with the practice running or lit draws the popup as it was left.
  const [returning] = useState(() => running || answers.lesson.lit);

  const root = useRef<HTMLDivElement>(null);
  const frame = useRef<HTMLDivElement>(null);
  const candle = useRef<HTMLSpanElement>(null);
  const gotIt = useRef<HTMLButtonElement>(null);

  const active = !t.isTracking && !busy && lighting === null;
  const popupSize = platform === 'macos' ? POPUP_SIZE_MAC : POPUP_SIZE;

  const moveTo = useCallback(
    (target: Stage) => {
      if (target <= stage) return;
      update((current) => ({ ...current, lesson: { ...current.lesson, reveal: Math.max(current.lesson.reveal, target) } }));
      checkpoint();
    },
    [stage, update, checkpoint],
  );

  // The filter reads the lesson as it is at the click, not as it was at the last render.
  const live = useRef({ stage, active, lighting: lighting !== null, otherRunning, running, moveTo });
  live.current = { stage, active, lighting: lighting !== null, otherRunning, running, moveTo };

  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const onClick = (event: MouseEvent) => {
      const now = live.current;
      const part = partOf(markersOf(event.target, element));
      if (!clickPasses({ stage: now.stage, lighting: now.lighting, otherRunning: now.otherRunning, practiceRunning: now.running }, part)) {
        event.preventDefault();
        event.stopPropagation();
        return;
      }
      if (!now.active) return;
      const button = event.target instanceof Element ? event.target.closest('button, [role^="menuitem"]') : null;
      const onButton = button !== null && element.contains(button);
      now.moveTo(stageAfterClick(now.stage, { part, onButton, label: onButton ? button.getAttribute('aria-label') : null }));
    };
    const onKey = (event: KeyboardEvent) => {
      const now = live.current;
      const part = partOf(markersOf(event.target, element));
      if (!clickPasses({ stage: now.stage, lighting: now.lighting, otherRunning: now.otherRunning, practiceRunning: now.running }, part)) {
        // Keys on a part that takes no clicks do nothing either.
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          event.stopPropagation();
        }
        return;
      }
      if (now.active && event.key === 'Enter' && part === 'tp-inline-duration') now.moveTo(stageAfterDurationEnter(now.stage));
    };
    element.addEventListener('click', onClick, true);
    element.addEventListener('keydown', onKey, true);
    return () => {
      element.removeEventListener('click', onClick, true);
      element.removeEventListener('keydown', onKey, true);
    };
  }, []);

  // The popup fits the stage.
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const measure = () => {
      const rect = element.getBoundingClientRect();
      if (rect.width > 0 && rect.height > 0) {
        setScale(popupScale(rect, popupSize));
        setStageWidth(rect.width);
      }
    };
    measure();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [popupSize]);

  // The pointer waits a moment after the step opens (not under reduced motion).
  useEffect(() => {
    if (reduced) {
      setGuideReady(true);
      return;
    }
    const id = clock.setTimeout(() => setGuideReady(true), POINTER_DELAY_MS);
    return () => clock.clearTimeout(id);
  }, [clock, reduced]);

  const goal = tagGoal(t.dailyGoalHours, goalHoursOf(t.dailyGoalHours));
  const showGuide = guideReady && active && !running;

  // Targets move as the popup opens menus and scales: measured again every 200 ms.
  useEffect(() => {
    const measure = () => {
      const element = frame.current;
      const stageRoot = root.current;
      if (!element || !stageRoot) return;
      setPresetsOpen(element.querySelector(marked('tp-presets')) !== null);
      const nextGuide = showGuide ? readGuide(stage, element, stageRoot, goal) : NO_GUIDE;
      setGuide((shown) => (sameGuide(shown, nextGuide) ? shown : nextGuide));
      // What takes no clicks takes no focus either.
      for (const part of element.querySelectorAll('[data-tp]')) {
        const tokens = (part.getAttribute('data-tp') ?? '').split(/\s+/);
        const faded = hiddenParts(stage, element.querySelector(marked('tp-presets')) !== null).some((hidden) => tokens.includes(hidden));
        const idleCandle = stage < 4 && tokens.includes('tp-core');
        if (faded || idleCandle) part.setAttribute('inert', '');
        else part.removeAttribute('inert');
      }
    };
    measure();
    const id = clock.setInterval(measure, MEASURE_EVERY_MS);
    return () => clock.clearInterval(id);
  }, [clock, stage, showGuide, goal, scale]);

  // A tag's button takes the focus when the tag shows.
  const tagText = guide.tag?.text ?? null;
  useEffect(() => {
    if (tagText !== null) gotIt.current?.focus({ preventScroll: true });
  }, [tagText]);

  // Lighting: from the moment the practice runs.
  const wasRunning = useRef(running);
  const scheduled = useRef<unknown[]>([]);
  useEffect(() => {
    const before = wasRunning.current;
    wasRunning.current = running;
    if (before || !running) return;
    setMessage(null);
    setLighting({ burst: !reduced, landed: reduced, fold: null });
    for (const { at, event } of lightingSchedule(reduced)) {
      const id = clock.setTimeout(() => {
        if (event === 'fold') {
          const element = frame.current;
          const stageRoot = root.current;
          if (!element || !stageRoot) return;
          const origin = stageRoot.getBoundingClientRect();
          const target = candle.current ? relativeBox(candle.current, origin) : null;
          const offset = foldOffset(relativeBox(element, origin), target, { left: 0, top: 0, width: origin.width, height: origin.height });
          setLighting((state) => (state ? { ...state, fold: offset } : state));
        } else if (event === 'land') setLighting((state) => (state ? { ...state, landed: true } : state));
        else if (event === 'burst-end') setLighting((state) => (state ? { ...state, burst: false } : state));
        else if (event === 'next') next();
        else setLighting(null);
      }, at);
      scheduled.current.push(id);
    }
  }, [running, reduced, clock, next]);
  useEffect(
    () => () => {
      for (const id of scheduled.current) clock.clearTimeout(id);
      scheduled.current = [];
    },
    [clock],
  );

  const project = lessonProject({
    projects: t.projects,
    practiceProjectId: running ? (t.currentEntry?.project_id ?? null) : null,
    answersProjectId: answers.projectId,
    activeProjectId: t.activeProject?.id ?? null,
  });
  const items = useMemo<PopupProjectItem[]>(() => {
    const list = popupProjectItems(t.projects, {});
    if (list.length === 0) return [{ value: SAMPLE_ITEM, label: project.name, color: project.color, timeToday: 0 }];
    // The lesson's project first: the popup opens on it.
    const first = list.find((item) => item.value === project.id);
    return first ? [first, ...list.filter((item) => item !== first)] : list;
  }, [t.projects, project.id, project.name, project.color]);

  const realProject = (id: string | null) => (id !== null && id !== SAMPLE_ITEM && t.projects.some((p) => p.id === id) ? id : null);

  const onToggle = useCallback(
    (request: { tracking: boolean; projectId: string | null; templateId: string }) => {
      // A second press while the first one runs is not a second start.
      if (practice.busy) return;
      setMessage(null);
      if (!t.isTracking) {
        practice.start({ projectId: realProject(request.projectId), templateId: request.templateId }).catch((error: unknown) => {
          console.warn('[onboarding] the practice did not start', error);
          setMessage(practiceErrorText(error, TIMER_TEXTS.startFailed));
        });
      } else if (practice.running) {
        practice.stop().catch((error: unknown) => {
          console.warn('[onboarding] the practice did not stop', error);
          setMessage(practiceErrorText(error, TIMER_TEXTS.stopFailed));
        });
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [t, practice],
  );

  const onChangeProject = useCallback(
    (id: string) => {
      if (t.isTracking) return;
      const chosen = t.projects.find((p) => p.id === id) ?? null;
      if (!chosen) return;
      t.setActiveProject(chosen).catch((error: unknown) => {
        console.error(PROJECT_CHANGE_LOG, error);
        setMessage(TIMER_TEXTS.projectFailed);
      });
    },
    [t],
  );

  const embedded = useMemo(() => ({ projects: items, onToggle, onChangeProject }), [items, onToggle, onChangeProject]);

  const takeOver = () => {
    setMessage(null);
    practice.takeOver({ projectId: answers.projectId ?? t.activeProject?.id ?? null, templateId: t.activeTemplateId }).catch((error: unknown) => {
      console.warn('[onboarding] the practice did not take over', error);
      setMessage(practiceErrorText(error, TIMER_TEXTS.startFailed));
    });
  };

  const widgetShown = lighting ? lighting.landed : running;
  const popupStyle: CSSProperties = {
    width: popupSize.width * scale,
    height: popupSize.height * scale,
    transform: lighting?.fold ? `translate(${lighting.fold.x}px, ${lighting.fold.y}px) scale(0.08)` : undefined,
    opacity: lighting?.fold ? 0 : undefined,
  };
  const frameClasses = ['tl-popup', returning && lighting === null ? 'is-returning' : '', lighting?.fold ? 'is-folding' : '', reduced ? 'is-still' : ''].filter(Boolean).join(' ');
  const popupBox = { width: popupSize.width * scale, height: popupSize.height * scale };

  return (
    <div className="tl-stage" ref={root} data-lesson="timer" data-stage={stage} data-lighting={lighting ? 'true' : 'false'}>
      <style>{fadeRules(frameId, stage, presetsOpen)}</style>
      <div className="tl-popup-column" style={{ left: popupLeft(stageWidth, popupBox.width) }}>
        <div
          ref={frame}
          className={frameClasses}
          data-lesson-frame={frameId}
          data-embedded-popup=""
          data-scale={scale}
          style={popupStyle}
        >
          <div
            className="tl-popup__scaled"
            style={{ width: popupSize.width, height: popupSize.height, borderRadius: popupSize.radius, transform: `scale(${scale})` }}
          >
            <TrackingPopup platform={platform} embedded={embedded} />
          </div>
          {lighting?.burst && (
            <div className="tl-burst" aria-hidden="true">
              <span className="tl-burst__ring" />
              <span className="tl-burst__ring is-second" />
              {Array.from({ length: 10 }, (_, index) => (
                <span key={index} className="tl-burst__ray" style={{ rotate: `${index * 36}deg` }} />
              ))}
            </div>
          )}
        </div>
        {(external || message) && (
          <div className="tl-note" style={{ top: popupBox.height * 0.4, left: popupBox.width + 18 }}>
            {external && (
              <>
                <p className="tl-note__title">
                  <strong>{TIMER_TEXTS.otherTitle}</strong>
                </p>
                <p className="tl-note__text">{TIMER_TEXTS.otherBody}</p>
                <button type="button" className="ob-button tl-note__button" disabled={busy} onClick={takeOver}>
                  {TIMER_TEXTS.takeOver}
                </button>
              </>
            )}
            {message && (
              <p className="tl-note__alert" role="alert">
                {message}
              </p>
            )}
          </div>
        )}
      </div>

      {guide.pointer && (
        <div
          className={`tl-pointer${guide.pointer.flipped ? ' is-flipped' : ''}`}
          style={{ left: guide.pointer.x, top: guide.pointer.y }}
          data-pointer-label={guide.pointer.label}
        >
          <span className="tl-pointer__dot" aria-hidden="true" />
          <span className="tl-pointer__label" role="status">
            {guide.pointer.label}
          </span>
        </div>
      )}
      {guide.tag && (
        <>
          <svg className="tl-tag-line" aria-hidden="true">
            <line x1={guide.tag.line.x1} y1={guide.tag.line.y1} x2={guide.tag.line.x2} y2={guide.tag.line.y2} />
          </svg>
          <div className={`tl-tag is-${guide.tag.side}`} style={{ left: guide.tag.left, top: guide.tag.top }} role="group" aria-label={guide.tag.text}>
            <p className="tl-tag__text">{guide.tag.text}</p>
            <button type="button" ref={gotIt} className="ob-button tl-tag__button" onClick={() => moveTo(stageAfterGotIt(stage))}>
              Got it
            </button>
          </div>
        </>
      )}

      <LessonWidget
        className={widgetShown ? 'is-shown' : 'is-waiting'}
        project={project}
        running={running}
        onBreak={practice.onBreak}
        external={external}
        busy={busy}
        seconds={practice.seconds}
        candleRef={candle}
      />
    </div>
  );
}
