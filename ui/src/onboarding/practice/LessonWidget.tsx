// The candle widget drawn inside a lesson: the candle, the status pill, its three buttons, and the
// slot above it for a toast, a card or the project menu. What the buttons do is the lesson's.
import type { ReactNode, Ref } from 'react';
import { CandleArt, useCandleTuning } from '../../components/CandleArt';
import { IconButton, Toast } from '../../widget/cards';
import type { CardTone } from '../../widget/cards/presentation';
import { ProjectMenu } from '../../widget/panels/Panels';
import type { MenuRow } from '../../widget/panels/panelRules';
import type { WidgetPanels } from '../../widget/panels/useWidgetPanels';
import type { LessonProject } from './lessonProject';
import { lessonTimeText } from './lessonTime';
import '../../widget/cards/cards.css';
import '../../widget/desktopWidget.css';
import './lessonWidget.css';

export const LESSON_CANDLE_STAGE = 6;
export const BREAK_DOT_COLOR = '#6f9bd1';

export interface LessonWidgetMenu {
  rows: MenuRow[];
  startOn: boolean;
  tracking: boolean;
  onPick(id: string, name: string): void;
  onAllProjects?: () => void;
  /** The check-in row; drawn only when given. */
  checkIns?: { enabled: boolean; intervalMinutes: number; onToggle(): void } | null;
}

export interface LessonWidgetProps {
  project: LessonProject;
  running: boolean;
  onBreak: boolean;
  /** Another session than the practice is running. */
  external: boolean;
  busy: boolean;
  seconds: number;
  onToggle?: () => void;
  onBreakToggle?: () => void;
  onOpenPanel?: () => void;
  toast?: { icon: string; tone: CardTone; text: string } | null;
  /** A card the lesson builds with the widget's `Card`. */
  card?: ReactNode;
  menu?: LessonWidgetMenu | null;
  /** The candle the timer lesson's popup folds towards. */
  candleRef?: Ref<HTMLSpanElement>;
  className?: string;
  /** Makes the pill a button, as on the desktop widget where it opens the project menu. */
  onPillClick?: () => void;
  pillRef?: Ref<HTMLElement>;
  /** The pointer came over the widget. */
  onHover?: () => void;
  /** The button a tour lights up. */
  hint?: 'break' | 'stop' | 'panel' | null;
}

export interface LessonPill {
  dot: 'break' | 'project' | 'off';
  color: string | null;
  name: string;
  time: string;
}

export function lessonPill({ project, running, onBreak, external, seconds }: Pick<LessonWidgetProps, 'project' | 'running' | 'onBreak' | 'external' | 'seconds'>): LessonPill {
  if (running) {
    return { dot: onBreak ? 'break' : 'project', color: onBreak ? BREAK_DOT_COLOR : project.color, name: project.name, time: lessonTimeText(seconds) };
  }
  return { dot: 'off', color: null, name: external ? 'Another session' : 'Not tracking', time: '' };
}

/** The project menu's callbacks in the shape the widget's menu reads; the rest does nothing here. */
function menuPanels(menu: LessonWidgetMenu): WidgetPanels {
  const none = () => undefined;
  return {
    panel: 'menu',
    chip: null,
    checkIns: menu.checkIns ? { enabled: menu.checkIns.enabled, intervalMinutes: menu.checkIns.intervalMinutes } : null,
    draft: '',
    noteError: null,
    saving: false,
    noteFocused: false,
    open: none,
    close: none,
    showChip: none,
    clearChip: none,
    pickProject: (id, name) => menu.onPick(id, name),
    toggleCheckIns: () => menu.checkIns?.onToggle(),
    allProjects: () => menu.onAllProjects?.(),
    setDraft: none,
    setNoteFocused: none,
    saveNote: async () => undefined,
    hidden: none,
  };
}

const nothing = () => undefined;

export function LessonWidget(props: LessonWidgetProps) {
  const { running, onBreak, busy, toast, card, menu, candleRef, className, hint = null } = props;
  const tuning = useCandleTuning();
  const pill = lessonPill(props);
  const hinted = (which: 'break' | 'stop' | 'panel') => (hint === which ? 'is-hinted' : undefined);
  const pillInside = (
    <>
      <span className={`desktop-widget__dot is-${pill.dot}`} style={pill.color ? { background: pill.color } : undefined} />
      <span className="desktop-widget__name">{pill.name}</span>
      {pill.time && <span className="desktop-widget__time">{pill.time}</span>}
    </>
  );
  let slot: ReactNode = null;
  if (menu) slot = <ProjectMenu panels={menuPanels(menu)} startOn={menu.startOn} rows={menu.rows} tracking={menu.tracking} hasProfile={Boolean(menu.checkIns)} />;
  else if (card) slot = card;
  else if (toast) slot = <Toast icon={toast.icon} tone={toast.tone} text={toast.text} />;
  return (
    <div
      className={['lesson-widget', className].filter(Boolean).join(' ')}
      aria-label="Zendaro widget"
      data-running={running ? 'true' : 'false'}
      onPointerEnter={props.onHover}
    >
      {slot && <div className="lesson-widget__slot">{slot}</div>}
      <div className="desktop-widget__stack">
        <div className="desktop-widget__head">
          <span className="lesson-widget__candle" ref={candleRef} data-fold-target="true">
            <CandleArt size={52} stage={LESSON_CANDLE_STAGE} lit={running} tuning={tuning} />
          </span>
        </div>
        <div className="desktop-widget__bar">
          {props.onPillClick ? (
            <button
              type="button"
              ref={props.pillRef as Ref<HTMLButtonElement>}
              className={`desktop-widget__pill lesson-widget__pill is-button${pill.dot === 'off' ? ' is-off' : ''}`}
              aria-label={pill.time ? `${pill.name}, ${pill.time}` : pill.name}
              aria-haspopup="menu"
              aria-expanded={Boolean(menu)}
              onClick={props.onPillClick}
            >
              {pillInside}
            </button>
          ) : (
            <div
              ref={props.pillRef as Ref<HTMLDivElement>}
              className={`desktop-widget__pill lesson-widget__pill${pill.dot === 'off' ? ' is-off' : ''}`}
              role="status"
              aria-label={pill.time ? `${pill.name}, ${pill.time}` : pill.name}
            >
              {pillInside}
            </div>
          )}
        </div>
        <div className="lesson-widget__tools" role="group" aria-label="Tracking controls">
          <IconButton
            glyph={running ? 'square' : 'play'}
            label={running ? 'Stop tracking' : 'Start tracking'}
            disabled={busy}
            className={hinted('stop')}
            onClick={props.onToggle ?? nothing}
          />
          <IconButton glyph={onBreak ? 'play' : 'coffee'} label={onBreak ? 'Back to work' : 'Take a break'} className={hinted('break')} onClick={props.onBreakToggle ?? nothing} />
          <IconButton glyph="app-window" label="Open tracking panel" className={hinted('panel')} onClick={props.onOpenPanel ?? nothing} />
        </div>
      </div>
    </div>
  );
}
