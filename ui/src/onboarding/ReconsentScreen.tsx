// Asks again for the agreement when this build ships a newer privacy notice; it stands in front of
// the tracking popup until the person agrees or signs out.
import { useRef, useState } from 'react';
import { ConsentAgreement } from './consent/ConsentAgreement';
import {
  RECONSENT_COPY,
  RECONSENT_DETAIL_ID,
  RECONSENT_FIELD_ID,
} from './consent/consentTexts';
import { submitReconsent } from './consent/recordConsent';
import { useLegalReader } from './legal/useLegalReader';
import type { ChromeKind } from './kit/chrome';
import { JourneyScreen } from './kit/JourneyScreen';
import { PrivacyCard } from './kit/PrivacyCard';

export interface ReconsentScreenProps {
  onAgreed: () => void;
  onSignOut: () => void | Promise<void>;
  email?: string;
  /** Stores the agreement; defaults to this build's version and digest. */
  record?: () => Promise<void>;
  chrome?: ChromeKind;
  initialAgreed?: boolean;
}

export function ReconsentScreen({ onAgreed, onSignOut, email, record, chrome, initialAgreed = false }: ReconsentScreenProps) {
  const [agreed, setAgreed] = useState(initialAgreed);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [retry, setRetry] = useState(false);
  const inFlight = useRef(false);
  const legal = useLegalReader();

  const onTick = (checked: boolean) => {
    setAgreed(checked);
    if (checked && !retry) setError(null);
  };

  const submit = async () => {
    if (inFlight.current) return;
    inFlight.current = true;
    setBusy(true);
    setError(null);
    try {
      const result = await submitReconsent(agreed, record);
      if (result.ok) {
        onAgreed();
        return;
      }
      setError(result.message);
      setRetry(result.reason === 'save-failed');
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  };

  const body = (
    <div className="ob-reconsent__body">
      <PrivacyCard inline />
      <ConsentAgreement
        id={RECONSENT_FIELD_ID}
        detailId={RECONSENT_DETAIL_ID}
        checked={agreed}
        onChange={onTick}
        disabled={busy}
        legal={legal}
      />
    </div>
  );

  const footer = (
    <span className="ob-signed-in">
      {email ? (
        <>
          Signed in as <strong>{email}</strong> <span aria-hidden="true">·</span>{' '}
        </>
      ) : null}
      <button type="button" className="ob-link" onClick={() => void onSignOut()} disabled={busy}>
        {RECONSENT_COPY.signOut}
      </button>
    </span>
  );

  return (
    <>
      <JourneyScreen
        layout="center"
        screen="reconsent"
        focusKey="reconsent"
        className="ob-reconsent"
        chrome={chrome}
        title={<>{RECONSENT_COPY.title} <em>{RECONSENT_COPY.emphasis}</em></>}
        subtitle={RECONSENT_COPY.subtitle}
        body={body}
        error={error}
        errorTarget={retry ? null : RECONSENT_FIELD_ID}
        busy={busy}
        nextLabel={retry ? RECONSENT_COPY.retry : RECONSENT_COPY.next}
        onNext={() => void submit()}
        footerNote={footer}
      />
      {legal.reader}
    </>
  );
}

export default ReconsentScreen;
