// Shown in place of the focus controls after an idle return: keep or discard the away time.

import type { IdleReturnOffer } from '../services/tracking/automations/idleReturnTracker';
import { awayLabel } from '../services/tracking/automations/idleReturnTracker';

export interface IdleReturnCardProps {
  offer: IdleReturnOffer;
  tooltip: string;
  disabled: boolean;
  onResolve(id: IdleReturnOffer['id'], choice: 'keep' | 'discard'): void;
}

export function IdleReturnCard({ offer, tooltip, disabled, onResolve }: IdleReturnCardProps) {
  return (
    <div className="tpv2-idle-card" role="group" aria-label="Away time">
      <div className="tpv2-focus__caption">
        Away {awayLabel(offer.idleSeconds)} · keep this time?
      </div>
      <div className="tpv2-focus__row">
        <button type="button" className="tpv2-pill is-accent" disabled={disabled} onClick={() => onResolve(offer.id, 'keep')}>
          Keep
        </button>
        <button
          type="button"
          className="tpv2-pill"
          title={tooltip}
          aria-label={`Discard \u2014 ${tooltip}`}
          disabled={disabled}
          onClick={() => onResolve(offer.id, 'discard')}
        >
          Discard
        </button>
      </div>
    </div>
  );
}
