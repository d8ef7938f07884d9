// The floating list of a group card's short sessions, held to the card's top edge.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import type { TimeFormat } from '../../../services/dateKeys';
import type { SessionGroup } from '../../../services/timeline/sessionSegmentation';
import { projectById } from '../../data/projectModel';
import { type Box } from '../../kit/placement';
import { UNCATEGORIZED, groupTitle, sessionTimeText, sessionTitle, shortMinutes, timeRange, type EnrichedSession } from './sessionCards';

export const PANEL_MIN_WIDTH = 312;
export const PANEL_MAX_WIDTH = 420;
export const PANEL_MAX_HEIGHT = 420;

export interface PanelPlacement {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
  upward: boolean;
}

/** Down from the card's top edge over the card, or up from that edge when there is no room below. */
export function placeGroupPanel(card: Box, panelHeight: number, viewport: { width: number; height: number }): PanelPlacement {
  const width = Math.round(Math.min(PANEL_MAX_WIDTH, Math.max(PANEL_MIN_WIDTH, card.right - card.left)));
  const maxHeight = Math.min(PANEL_MAX_HEIGHT, viewport.height * 0.7);
  const height = Math.min(panelHeight, maxHeight);
  const upward = card.top + height > viewport.height && card.top - height >= 0;
  const left = Math.max(8, Math.min(card.left, viewport.width - 8 - width));
  return { left, top: upward ? card.top - height : card.top, width, maxHeight, upward };
}

/** The card's box inside every clipping ancestor and the window, or null when none of it shows. */
export function visibleBox(element: Element): Box | null {
  const full = element.getBoundingClientRect();
  let box: Box = { left: full.left, top: full.top, right: full.right, bottom: full.bottom };
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const clip = parent.getBoundingClientRect();
    box = { left: Math.max(box.left, clip.left), top: Math.max(box.top, clip.top), right: Math.min(box.right, clip.right), bottom: Math.min(box.bottom, clip.bottom) };
  }
  box = { left: Math.max(box.left, 0), top: Math.max(box.top, 0), right: Math.min(box.right, window.innerWidth), bottom: Math.min(box.bottom, window.innerHeight) };
  return box.right > box.left && box.bottom > box.top ? box : null;
}

export interface GroupPanelProps {
  id: string;
  group: SessionGroup;
  anchor: HTMLElement;
  format: TimeFormat;
  focusFirst: boolean;
  onClose: (refocus: boolean) => void;
  onChoose: (member: EnrichedSession) => void;
}

export function GroupPanel({ id, group, anchor, format, focusFirst, onClose, onChoose }: GroupPanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<PanelPlacement | null>(null);
  const title = groupTitle(group);
  const headingId = `${id}-title`;

  useLayoutEffect(() => {
    const panel = ref.current;
    if (!panel) return;
    const reanchor = () => {
      const box = visibleBox(anchor);
      if (!box || !anchor.isConnected) {
        onClose(false);
        return;
      }
      setPlace(placeGroupPanel(box, panel.scrollHeight, { width: window.innerWidth, height: window.innerHeight }));
    };
    reanchor();
    window.addEventListener('scroll', reanchor, true);
    window.addEventListener('resize', reanchor);
    return () => {
      window.removeEventListener('scroll', reanchor, true);
      window.removeEventListener('resize', reanchor);
    };
  }, [anchor, onClose]);

  useEffect(() => {
    if (focusFirst) ref.current?.querySelector<HTMLElement>('.cal-panel-member')?.focus();
  }, [focusFirst]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose(true);
    };
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (ref.current?.contains(target) || anchor.contains(target))) return;
      onClose(false);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress, true);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress, true);
    };
  }, [anchor, onClose]);

  return createPortal(
    <div
      ref={ref}
      id={id}
      role="dialog"
      aria-label={title}
      className={`cal-group-panel${place?.upward ? ' is-upward' : ''}`}
      style={{
        position: 'fixed',
        left: place?.left ?? 0,
        top: place?.top ?? 0,
        width: place?.width ?? PANEL_MIN_WIDTH,
        maxHeight: place?.maxHeight ?? PANEL_MAX_HEIGHT,
        visibility: place ? 'visible' : 'hidden',
      }}
    >
      <header className="cal-panel-head">
        <div>
          <p className="cal-panel-title" id={headingId}>
            {title}
          </p>
          <p className="cal-panel-caption">
            {timeRange(group.startMs, group.endMs, format)} · {shortMinutes(group.minutes)} tracked
          </p>
        </div>
        <button type="button" className="cal-panel-close" aria-label="Close" onClick={() => onClose(true)}>
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <ul className="cal-panel-list">
        {(group.members as EnrichedSession[]).map((member) => {
          const project = projectById(member.projectId);
          const memberTitle = sessionTitle(member);
          const facts = [sessionTimeText(member, format), project.real ? project.name : UNCATEGORIZED];
          if (member.appName && member.appName !== memberTitle) facts.push(member.appName);
          return (
            <li key={member.id}>
              <button type="button" className="cal-panel-member" onClick={() => onChoose(member)}>
                <span className="nl-dot" style={{ background: project.color }} aria-hidden="true" />
                <span className="cal-panel-member-text">
                  <span className="cal-panel-member-title">{memberTitle}</span>
                  <span className="cal-panel-member-facts">{facts.join(' · ')}</span>
                </span>
                <span className="cal-num">{shortMinutes(member.duration)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </div>,
    document.body,
  );
}
