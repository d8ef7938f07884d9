// The privacy preference and the agreement to the collection notice.
import { CONSENT_POLICY_VERSION } from '../../../services/onboarding/consent';
import { ConsentAgreement } from '../../consent/ConsentAgreement';
import { ChoiceGroup } from '../../kit/controls';
import { PrivacyCard } from '../../kit/PrivacyCard';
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
      <ConsentAgreement
        id={FIELD_IDS.consent}
        detailId={DETAIL_ID}
        className="ob-journey__consent"
        checked={answers.consent}
        onChange={(checked) => update({ consent: checked, consentVersion: CONSENT_POLICY_VERSION })}
        legal={legal}
      />
      {legal.reader}
    </div>
  );
}

export const privacyStep: StepScreen = {
  Body: PrivacyBody,
  Stage: () => <PrivacyCard />,
};
