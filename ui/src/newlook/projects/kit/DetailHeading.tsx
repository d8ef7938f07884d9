// The head of a client's or a project's page: the way back to its list, its mark, name and
// subtitle, and the page's own actions.
import type { ReactNode, Ref } from 'react';
import { Icon } from '../../../components/Icon';
import { StateChip } from './bits';

export interface DetailHeadingProps {
  backLabel: string;
  onBack: () => void;
  /** The monogram or colour mark before the name. */
  mark: ReactNode;
  name: ReactNode;
  archived: boolean;
  subtitle: ReactNode;
  /** The range picker and buttons on the right. */
  children: ReactNode;
  ref?: Ref<HTMLElement>;
}

export function DetailHeading({ backLabel, onBack, mark, name, archived, subtitle, children, ref }: DetailHeadingProps) {
  return (
    <header className="pp-heading" ref={ref}>
      <div className="pp-heading-main">
        <button type="button" className="pp-back" onClick={onBack}>
          <Icon name="arrow-left" size={16} /> {backLabel}
        </button>
        <div className="pp-title-row">
          {mark}
          <div>
            <h1>
              {name}
              {archived && <StateChip status="Archived" />}
            </h1>
            <p className="pp-subtitle">{subtitle}</p>
          </div>
        </div>
      </div>
      <div className="pp-heading-actions">{children}</div>
    </header>
  );
}
