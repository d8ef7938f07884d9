// Where the first project lives: workspace, client, project and, later, tasks.
import type { ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { SceneStage } from '../kit/illustrations';
import type { JourneyAnswers } from '../model/answers';
import { billingTag } from './stageTexts';

function Node({ icon, kind, name, faint, current, children, extra }: {
  icon: ReactNode; kind: string; name: string; faint?: boolean; current?: boolean; children?: ReactNode; extra?: ReactNode;
}) {
  return (
    <li className="ob-tree__item">
      <span className={['ob-tree__node', faint ? 'is-faint' : '', current ? 'is-current' : ''].filter(Boolean).join(' ')}>
        {icon}
        <span className="ob-tree__text"><span className="ob-stage__muted">{kind}</span><strong>{name}</strong></span>
        {extra}
      </span>
      {children ? <ul className="ob-tree__children">{children}</ul> : null}
    </li>
  );
}

export function WorkspaceTree({ answers, focus }: { answers: JourneyAnswers; focus: 'workspace' | 'project' }) {
  const workspace = answers.workspaceName.trim();
  const client = answers.client.trim();
  const project = answers.project.trim();
  return (
    <SceneStage scene={focus} className="ob-stage">
      <div className="ob-stage__column">
        <ul className="ob-stage__card ob-tree">
          <Node icon={<Icon name="user-round" size={15} />} kind="Workspace" name={workspace || 'Your workspace'} current={focus === 'workspace'}>
            <Node icon={<Icon name="briefcase" size={15} />} kind="Client" name={client || 'Optional'} faint={client === ''}>
              <Node
                icon={<span className="ob-dot" style={{ background: answers.color }} />}
                kind="Project"
                name={project || 'Your first project'}
                current={focus === 'project'}
                extra={focus === 'project' ? <span className="ob-tree__tag">{billingTag(answers)}</span> : null}
              >
                <Node icon={<Icon name="list-checks" size={15} />} kind="Tasks" name="Coming later" faint />
              </Node>
            </Node>
          </Node>
        </ul>
        <p className="ob-caption">{focus === 'workspace' ? 'Your projects, clients and hours all live here.' : 'Clients group projects. Tasks come later.'}</p>
      </div>
    </SceneStage>
  );
}
