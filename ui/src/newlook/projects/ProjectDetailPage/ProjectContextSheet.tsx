// The project page's side sheet: details, rate and rules. It sits 14 px under the page heading,
// closes on a press outside it (not inside a dialog or a date popover) and on Escape.
import { useEffect, useRef, type ReactNode, type RefObject } from 'react';
import { Icon } from '../../../components/Icon';
import type { ProjectRecord } from '../../data/projectModel';
import { topModal } from '../../shell/modal';
import { StateChip } from '../kit/bits';
import { formatMoney } from '../kit/money';

export interface ProjectContextSheetProps {
  project: ProjectRecord;
  currency: string;
  top: number;
  toggle: RefObject<HTMLButtonElement | null>;
  onClose: () => void;
  navigate: (route: string) => void;
  children?: ReactNode;
}

const KEEPS_SHEET = 'dialog[open], .nl-popover';

export function billingFact(project: ProjectRecord, currency: string): string {
  if (project.billing === 'hourly') return `Hourly · ${currency}`;
  if (project.billing === 'fixed') return `Fixed fee · ${formatMoney(project.fee, currency)}`;
  return 'Non-billable';
}

export function ProjectContextSheet({ project, currency, top, toggle, onClose, navigate, children }: ProjectContextSheetProps) {
  const ref = useRef<HTMLElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    ref.current?.focus();
    const onPress = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || ref.current?.contains(target) || toggle.current?.contains(target)) return;
      if (target.closest?.(KEEPS_SHEET)) return;
      close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || topModal()) return;
      close.current();
      toggle.current?.focus();
    };
    document.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [toggle]);

  return (
    <aside ref={ref} className="pp-sheet" style={{ top }} tabIndex={-1} aria-label="Project details">
      <header className="pp-card-head">
        <h2>Project details</h2>
        <button type="button" className="pp-icon-button" aria-label="Hide details" title="Hide details" onClick={onClose}>
          <Icon name="x" size={16} />
        </button>
      </header>
      <p className="pp-note-text">{project.real ? project.description || 'No description yet.' : 'Time recorded without a project.'}</p>
      {project.real && (
        <dl className="pp-facts">
          <dt>Organization</dt><dd>Just you · private</dd>
          <dt>Client</dt>
          <dd>
            {project.clientId ? (
              <button type="button" className="pp-link" onClick={() => navigate(`projects/client-${project.clientId}`)}>{project.client}</button>
            ) : 'No client'}
          </dd>
          <dt>Status</dt><dd><StateChip status={project.status} /></dd>
          <dt>Billing</dt><dd>{billingFact(project, currency)}</dd>
        </dl>
      )}
      {project.billing === 'hourly' && project.rate > 0 && (
        <section className="pp-card" aria-label="Rate">
          <header className="pp-card-head"><h2>Rate</h2><span className="pp-muted">Every hour</span></header>
          <span className="pp-metric-value">{formatMoney(project.rate, currency)}<span className="pp-summary-unit"> / hr</span></span>
          <p className="pp-caption">Billable value prices every hour on this project at this rate. Correct it with Edit: the new rate applies to every hour, past and future.</p>
        </section>
      )}
      {children}
    </aside>
  );
}
