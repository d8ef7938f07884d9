// The widget lesson: the candle widget shown large, hovered, its project switched from its menu,
// then its three buttons toured one by one.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { PlatformKind } from '../../../platform';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import type { JourneyAnswers } from '../../model/answers';
import { LessonWidget } from '../../practice/LessonWidget';
import { lessonProject, type LessonProject } from '../../practice/lessonProject';
import type { PracticeSession } from '../../practice/practiceSession';
import { usePracticeView } from '../../practice/usePracticeSession';
import type { LessonClock } from '../timer/TimerLesson';
import { doneToast, infoToast, togglePractice, useLessonToast } from './togglePractice';
import {
  CHECK_IN_MINUTES,
  POINTER_EVERY_MS,
  WIDGET_TEXTS,
  lessonMenuProjects,
  stageAfter,
  tourSchedule,
  widgetStageOf,
  widgetZoom,
  type WidgetHint,
  type WidgetMove,
} from './widgetRules';
import '../switch/switchLesson.css';
import './widgetLesson.css';

const pageClock: LessonClock = {
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (id) => window.clearTimeout(id as number),
  setInterval: (run, ms) => window.setInterval(run, ms),
  clearInterval: (id) => window.clearInterval(id as number),
};

export interface WidgetLessonProps {
  answers: JourneyAnswers;
  platform: PlatformKind;
  update: (patch: (answers: JourneyAnswers) => JourneyAnswers) => void;
  checkpoint: () => void;
  practice: PracticeSession;
  clock?: LessonClock;
}

interface Pointer {
  x: number;
  y: number;
  label: string | null;
  /** Under its target, for the tour's small buttons; else beside it. */
  below: boolean;
}

export function WidgetLesson({ answers, platform, update, checkpoint, practice, clock = pageClock }: WidgetLessonProps) {
  const t = useTimeTracking();
  usePracticeView(practice);
  const running = practice.running;
  const stage = widgetStageOf(answers.lesson.widget);

  const own = lessonProject({
    projects: t.projects,
    practiceProjectId: running ? (t.currentEntry?.project_id ?? null) : null,
    answersProjectId: answers.projectId,
    activeProjectId: t.activeProject?.id ?? null,
  });
  const choices = lessonMenuProjects(own);
  const [pickedId, setPickedId] = useState<string | null>(null);
  const shown: LessonProject = choices.find((c) => c.id === pickedId)?.project ?? own;
  const shownId = choices.find((c) => c.project === shown)?.id ?? choices[0]!.id;

  const [menuOpen, setMenuOpen] = useState(false);
  const [onBreak, setOnBreak] = useState(false);
  const [checkInsOn, setCheckInsOn] = useState(true);
  const [hint, setHint] = useState<WidgetHint | null>(null);
  const [zoom, setZoom] = useState(1);
  const [pointer, setPointer] = useState<Pointer | null>(null);
  const { toast, show } = useLessonToast(clock);

  const root = useRef<HTMLDivElement>(null);
  const live = useRef(stage);
  live.current = stage;

  const move = useCallback(
    (how: WidgetMove) => {
      const target = stageAfter(live.current, how);
      if (target === live.current) return;
      live.current = target;
      update((current) => ({ ...current, lesson: { ...current.lesson, widget: Math.max(current.lesson.widget, target) } }));
      checkpoint();
    },
    [update, checkpoint],
  );

  // The widget is drawn at the popup's scale for this stage, larger.
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const measure = () => {
      const rect = element.getBoundingClientRect();
      if (rect.width > 0 && rect.height > 0) setZoom(widgetZoom(rect, platform));
    };
    measure();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [platform]);

  // The tour: each hint in turn, then the widget introduces itself. It runs on the stage alone.
  const moveNow = useRef(move);
  moveNow.current = move;
  useEffect(() => {
    if (stage !== 2) return;
    const ids = tourSchedule().map(({ at, hint: next }) =>
      clock.setTimeout(() => {
        setHint(next);
        if (next === null) {
          moveNow.current('tour-done');
          show(doneToast(WIDGET_TEXTS.done));
        }
      }, at),
    );
    return () => {
      for (const id of ids) clock.clearTimeout(id);
      setHint(null);
    };
  }, [stage, clock, show]);

  // The pointer follows its target as the widget opens its menu and scales.
  useEffect(() => {
    const measure = () => {
      const element = root.current;
      if (!element || stage === 3) {
        setPointer(null);
        return;
      }
      let target: Element | null = null;
      let label: string | null = null;
      if (stage === 0) {
        target = element.querySelector('.lesson-widget__pill');
        label = WIDGET_TEXTS.hover;
      } else if (stage === 1 && menuOpen) {
        target = element.querySelector('[role="menuitemradio"][aria-checked="false"]') ?? element.querySelector('[role="menuitemradio"]');
        label = WIDGET_TEXTS.switchTo;
      } else if (stage === 1) {
        target = element.querySelector('.lesson-widget__pill');
        label = WIDGET_TEXTS.clickPill;
      } else {
        target = element.querySelector('.widget-icon-button.is-hinted');
      }
      if (!target) {
        setPointer(null);
        return;
      }
      const origin = element.getBoundingClientRect();
      const box = target.getBoundingClientRect();
      const below = stage === 2;
      const next = below
        ? { x: Math.round(box.left + box.width / 2 - origin.left), y: Math.round(box.bottom - origin.top), label, below }
        : { x: Math.round(box.right - origin.left), y: Math.round(box.top + box.height / 2 - origin.top), label, below };
      setPointer((was) => (was && was.x === next.x && was.y === next.y && was.label === next.label && was.below === next.below ? was : next));
    };
    measure();
    const id = clock.setInterval(measure, POINTER_EVERY_MS);
    return () => clock.clearInterval(id);
  }, [stage, menuOpen, hint, zoom, clock]);

  const toggle = () => void togglePractice({ practice, projectId: answers.projectId, toast: show });

  const onPick = (id: string) => {
    const choice = choices.find((c) => c.id === id);
    setMenuOpen(false);
    if (!choice) return;
    setPickedId(id);
    move('pick');
    const nowOn = doneToast(WIDGET_TEXTS.nowOn(choice.project.name));
    if (running) {
      show(nowOn);
      return;
    }
    void togglePractice({ practice, projectId: answers.projectId, toast: show }).then((started) => {
      if (started) show(nowOn);
    });
  };

  const openMenu = () => {
    setMenuOpen((open) => {
      if (!open) move('menu-open');
      return !open;
    });
  };

  return (
    <div className="wl-stage" ref={root} data-lesson="widget" data-stage={stage}>
      <div className="wl-widget" style={{ zoom }} data-zoom={zoom}>
        <LessonWidget
          className="is-shown"
          project={shown}
          running={running}
          onBreak={running && onBreak}
          external={practice.external}
          busy={practice.busy}
          seconds={practice.seconds}
          toast={toast}
          hint={hint}
          onHover={() => move('hover')}
          onPillClick={openMenu}
          menu={
            menuOpen
              ? {
                  rows: choices.map((c) => ({ id: c.id, name: c.project.name, color: c.project.color, checked: running && c.id === shownId })),
                  startOn: !running,
                  tracking: false,
                  onPick,
                  onAllProjects: () => setMenuOpen(false),
                  checkIns: { enabled: checkInsOn, intervalMinutes: CHECK_IN_MINUTES, onToggle: () => setCheckInsOn((on) => !on) },
                }
              : null
          }
          onToggle={toggle}
          onBreakToggle={() => setOnBreak((was) => !was)}
          onOpenPanel={() => show(infoToast(WIDGET_TEXTS.panel))}
        />
      </div>
      {pointer && (
        <div className={`wl-pointer${pointer.below ? ' is-below' : ''}`} style={{ left: pointer.x, top: pointer.y }} data-pointer-label={pointer.label ?? undefined}>
          <span className="wl-pointer__dot" aria-hidden="true" />
          {pointer.label && (
            <span className="wl-pointer__label" role="status">
              {pointer.label}
            </span>
          )}
        </div>
      )}
    </div>
  );
}
