// A plain panel where the re-consent screen will mount: it stores the agreement itself, then
// reports it.
import { useState } from 'react';
import type { PlatformKind } from '../../../platform';
import { SystemScreenFrame } from '../../../components/SystemScreen/SystemScreenFrame';
import { recordCurrentConsent } from '../../../onboarding/consent/recordConsent';

export interface ReconsentProps {
  platform: PlatformKind;
  email?: string;
  onAgreed: () => void;
  onSignOut: () => Promise<void>;
}

export default function ReconsentPanel({ platform, email, onAgreed, onSignOut }: ReconsentProps) {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const agree = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await recordCurrentConsent();
      setFailed(false);
      onAgreed();
    } catch (error) {
      console.error('[CONSENT] Could not record the agreement:', error);
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="startup-slot ob-reconsent" data-slot="reconsent">
      <SystemScreenFrame
        platform={platform}
        title="We’ve updated our"
        emphasis="privacy notice."
        actions={
          <>
            <button type="button" className="system-screen__button" onClick={() => void agree()} disabled={busy}>
              {failed ? 'Try again' : 'Agree and continue'}
            </button>
            <button type="button" className="system-screen__link" onClick={() => void onSignOut()} disabled={busy}>
              Sign out
            </button>
          </>
        }
      >
        <p>Agree to keep using Zendaro.</p>
        {failed ? <p role="alert">Couldn’t save your agreement. Try again.</p> : null}
        {email ? (
          <p className="system-screen__small">
            Signed in as <strong>{email}</strong>
          </p>
        ) : null}
      </SystemScreenFrame>
    </div>
  );
}
