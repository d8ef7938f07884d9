// Small drawn pieces the stages and showcase scenes are made of; all hidden from assistive
// technology by the stage around them.
import type { ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { CandleArt } from '../../components/CandleArt';

const WIDGET_CANDLE = { sm: 16, md: 34, lg: 46 } as const;

export interface MockWidgetProps {
  size?: keyof typeof WIDGET_CANDLE;
  idle?: boolean;
  away?: boolean;
  project: string;
  color: string;
  time?: string;
  animated?: boolean;
}

export function MockWidget({ size = 'md', idle = false, away = false, project, color, time, animated = true }: MockWidgetProps) {
  const candle = WIDGET_CANDLE[size];
  return (
    <div className={['ob-mock-widget', `is-${size}`, away ? 'is-away' : ''].filter(Boolean).join(' ')}>
      <CandleArt size={candle} stage={4} lit={!idle} animate={animated} />
      <span className="ob-mock-widget__pill">
        <span className="ob-mock-widget__dot" style={{ background: away ? 'var(--ob-warn)' : color }} />
        <span className="ob-mock-widget__name">{project}</span>
        {time ? <span className="ob-mock-widget__time">{time}</span> : null}
        <Icon name="chevron-down" size={12} />
      </span>
    </div>
  );
}

export interface MockNotificationProps {
  icon: string;
  label: string;
  strong: string;
  actions?: readonly string[];
}

export function MockNotification({ icon, label, strong, actions = [] }: MockNotificationProps) {
  return (
    <div className="ob-mock-note">
      <span className="ob-mock-note__icon"><Icon name={icon} size={16} /></span>
      <span className="ob-mock-note__text">
        <span className="ob-mock-note__label">{label}</span>
        <span className="ob-mock-note__strong">{strong}</span>
      </span>
      {actions.length > 0 ? (
        <span className="ob-mock-note__actions">
          {actions.map((action, index) => (
            <span key={action} className={['ob-mock-note__action', index > 0 ? 'is-quiet' : ''].filter(Boolean).join(' ')}>{action}</span>
          ))}
        </span>
      ) : null}
    </div>
  );
}

export const Caption = ({ children }: { children: ReactNode }) => <p className="ob-caption">{children}</p>;

export function SceneStage({ scene, children, className }: { scene: string; children: ReactNode; className?: string }) {
  return (
    <div className={['ob-scene', className ?? ''].filter(Boolean).join(' ')} data-scene={scene} aria-hidden="true">
      {children}
    </div>
  );
}

export function PointerArrow({ pressed = false, style }: { pressed?: boolean; style?: React.CSSProperties }) {
  return (
    <svg className={['ob-pointer', pressed ? 'is-pressed' : ''].filter(Boolean).join(' ')} width="22" height="26" viewBox="0 0 22 26" style={style} aria-hidden="true">
      <path d="M2 2 L2 20 L7 15.5 L10.5 23.5 L14 22 L10.6 14.2 L17.5 14.2 Z" fill="#fff" stroke="#2a211b" strokeWidth="1.6" strokeLinejoin="round" />
    </svg>
  );
}
