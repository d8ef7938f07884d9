// The frame shared by the offline notice and the unconfigured-build screen.
import type { ReactNode } from 'react';
import { getCurrentWindow, isDesktopHost, type PlatformKind } from '../../platform';
import './systemScreen.css';

export interface SystemScreenFrameProps {
  platform: PlatformKind;
  title: string;
  emphasis: string;
  children: ReactNode;
  actions?: ReactNode;
}

export function SystemScreenFrame({ platform, title, emphasis, children, actions }: SystemScreenFrameProps) {
  const drag = () => {
    if (isDesktopHost()) getCurrentWindow().startDragging().catch(() => undefined);
  };
  return (
    <div className="system-screen">
      {platform === 'macos' ? <div className="system-screen__drag" onMouseDown={drag} aria-hidden="true" /> : null}
      <div className="system-screen__body">
        <div className="system-screen__logo">
          <span className="system-screen__mark" aria-hidden="true" />
          <span>Zendaro</span>
        </div>
        <h1 className="system-screen__title">
          {title} <em>{emphasis}</em>
        </h1>
        <div className="system-screen__text">{children}</div>
        {actions ? <div className="system-screen__actions">{actions}</div> : null}
      </div>
    </div>
  );
}
