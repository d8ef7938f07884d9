// The privacy preference and the agreement to the collection notice.
import { CONSENT_POLICY_VERSION } from '../../../services/onboarding/consent';
import { CONSENT_AGREEMENT_DETAIL, CONSENT_AGREEMENT_LABEL } from '../../consent/consentTexts';
import { Checkbox, ChoiceGroup } from '../../kit/controls';
import { PrivacyCard } from '../../kit/PrivacyCard';
import { legalWebCopyUrl } from '../../legal/legalDocuments';
import { useLegalReader } from '../../legal/useLegalReader';
import { PRIVACY_CHOICES, type PrivacyId } from '../../model/choices';
import { FIELD_IDS, type StepScreen, type StepScreenProps } from '../../flow/stepScreen';

const DETAIL_ID = 'journey-consent-detail';

function PrivacyBody({ answers, update, narrow }: StepScreenProps) {
  const legal = useLegalReader();
  return (
    <div className="ob-journey__privacy">
      <ChoiceGroup
        label="How your data is used"
        options={PRIVACY_CHOICES}
        value={answers.privacy || null}
        onChange={(id) => update({ privacy: id as PrivacyId })}
        idFor={FIELD_IDS.privacyChoice}
      />
      {narrow ? <PrivacyCard inline /> : null}
      <div className="ob-consent ob-journey__consent">
        <Checkbox
          id={FIELD_IDS.consent}
          label={CONSENT_AGREEMENT_LABEL}
          checked={answers.consent}
          describedBy={DETAIL_ID}
          onChange={(checked) => update({ consent: checked, consentVersion: CONSENT_POLICY_VERSION })}
        />
        <p className="ob-note" id={DETAIL_ID}>{CONSENT_AGREEMENT_DETAIL}</p>
        <p className="ob-legal-links">
          <a href={legalWebCopyUrl('terms')} onClick={legal.linkTo('terms')}>Terms of Service</a>
          {' · '}
          <a href={legalWebCopyUrl('privacy')} onClick={legal.linkTo('privacy')}>Privacy Policy</a>
        </p>
      </div>
      {legal.reader}
    </div>
  );
}

export const privacyStep: StepScreen = {
  Body: PrivacyBody,
  Stage: () => <PrivacyCard />,
};
