// The agreement to the collection notice, as the journey's privacy step and the re-consent screen
// both ask it: the box, what it covers, and the two documents opened in the screen's reader.
import type { LegalReaderHandle } from '../legal/useLegalReader';
import { legalWebCopyUrl } from '../legal/legalDocuments';
import { Checkbox } from '../kit/controls';
import { CONSENT_AGREEMENT_DETAIL, CONSENT_AGREEMENT_LABEL } from './consentTexts';

export interface ConsentAgreementProps {
  id: string;
  detailId: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  legal: LegalReaderHandle;
  disabled?: boolean;
  className?: string;
}

export function ConsentAgreement({ id, detailId, checked, onChange, legal, disabled, className }: ConsentAgreementProps) {
  return (
    <div className={['ob-consent', className ?? ''].filter(Boolean).join(' ')}>
      <Checkbox id={id} label={CONSENT_AGREEMENT_LABEL} checked={checked} onChange={onChange} disabled={disabled} describedBy={detailId} />
      <p className="ob-note" id={detailId}>{CONSENT_AGREEMENT_DETAIL}</p>
      <p className="ob-legal-links">
        <a href={legalWebCopyUrl('terms')} onClick={legal.linkTo('terms')}>Terms of Service</a>
        {' · '}
        <a href={legalWebCopyUrl('privacy')} onClick={legal.linkTo('privacy')}>Privacy Policy</a>
      </p>
    </div>
  );
}
