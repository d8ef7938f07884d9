// The workspace the role and way of working suggest, with three sample projects.
import type { CSSProperties } from 'react';
import { Icon } from '../../components/Icon';
import { SceneStage } from '../kit/illustrations';
import type { JourneyAnswers } from '../model/answers';
import { SAMPLE_PROJECT_COLORS, SAMPLE_PROJECT_TIMES, workspacePreviewText } from './stageTexts';

export function WorkspacePreview({ role, style }: Pick<JourneyAnswers, 'role' | 'style'>) {
  const text = workspacePreviewText({ role, style });
  return (
    <SceneStage scene="work" className="ob-stage">
      <div className="ob-stage__card ob-preview">
        <span className="ob-stage__muted">Your workspace</span>
        <strong className="ob-preview__role">{text.role}</strong>
        <span className="ob-preview__line">{text.line}</span>
        <ul className="ob-preview__projects" key={role}>
          {text.projects.map((name, index) => (
            <li key={name} className="ob-stage__appear" style={{ animationDelay: `${120 + index * 110}ms` } as CSSProperties}>
              <span className="ob-dot" style={{ background: SAMPLE_PROJECT_COLORS[index] }} />
              <span className="ob-preview__name">{name}</span>
              <span className="ob-preview__time">{SAMPLE_PROJECT_TIMES[index]}</span>
            </li>
          ))}
        </ul>
        {text.billable ? (
          <span className="ob-preview__rates"><Icon name="dollar-sign" size={14} /> Hourly rates switched on</span>
        ) : null}
      </div>
    </SceneStage>
  );
}
