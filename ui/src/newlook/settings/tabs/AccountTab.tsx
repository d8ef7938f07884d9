// Account: who is signed in, sign-out (done by the main window everywhere), and the data requests.
import { useEffect, useRef, useState } from 'react';
import { emit, emitTo, isDesktopHost, openExternalUrl } from '../../../platform';
import { buildConfig } from '../../../services/buildConfig';
import { receiveAuthMirror, type MirrorSource } from '../../../services/hostedRelay';
import { ConfirmDialog, type ConfirmRequest } from '../ConfirmDialog';
import { accountInitial, accountName, deleteAccountMailto, signOutBody } from '../rules/account';
import { Row, Section } from '../controls';
import type { SettingsController } from '../useSettingsController';
import { LegalRow } from './HelpTab';

export const SIGN_OUT_EVENT = 'auth:request-signout';

export interface AccountDeps {
  desktop: () => boolean;
  emitTo: typeof emitTo;
  emit: typeof emit;
  reload: () => void;
  openUrl: (url: string) => Promise<void>;
}

const realDeps: AccountDeps = {
  desktop: isDesktopHost,
  emitTo,
  emit,
  reload: () => window.location.reload(),
  openUrl: openExternalUrl,
};

function PlannedChip() {
  return <span className="prefs-chip">Planned</span>;
}

export function AccountTab({ c, mirrorSource = receiveAuthMirror, deps = realDeps, supportEmail = buildConfig.supportEmail ?? '' }: {
  c: SettingsController;
  mirrorSource?: MirrorSource;
  deps?: AccountDeps;
  supportEmail?: string;
}) {
  const [sessionEmail, setSessionEmail] = useState<string | null>(null);
  useEffect(() => mirrorSource((mirror) => setSessionEmail(mirror.user?.email ?? null)), [mirrorSource]);
  const [signingOut, setSigningOut] = useState(false);
  const running = useRef(false);
  const [confirm, setConfirm] = useState<ConfirmRequest | null>(null);

  const profile = c.profile as Record<string, unknown> | null;
  const name = accountName(profile);
  const profileEmail = typeof profile?.email === 'string' && profile.email.trim() !== '' ? profile.email : null;
  const email = profileEmail ?? sessionEmail;

  const signOut = async () => {
    if (running.current) return;
    running.current = true;
    setSigningOut(true);
    try {
      if (deps.desktop()) {
        try {
          await deps.emitTo('main', SIGN_OUT_EVENT);
        } catch (error) {
          console.warn('[SETTINGS] Targeted sign out emit failed; falling back to broadcast:', error);
          await deps.emit(SIGN_OUT_EVENT);
        }
      } else {
        // A page outside the desktop shell holds no session of its own (main owns it): stopping the
        // session and reloading is all there is to do here.
        await c.stopTracking();
        deps.reload();
      }
    } catch (error) {
      console.error('[SETTINGS] Sign out failed:', error);
      running.current = false;
      setSigningOut(false);
    }
  };

  const mail = deleteAccountMailto(supportEmail, email);
  const writeMail = () => {
    if (!mail) return;
    deps.openUrl(mail).catch((error) => console.error('[SETTINGS] Could not open the email:', error));
  };

  return (
    <>
      <Section id="account" title="Account">
        <div className="prefs-account">
          <span className="prefs-avatar" aria-hidden="true">
            {accountInitial(name)}
          </span>
          <span className="prefs-rule-text">
            <span className="prefs-row-label">{name}</span>
            <span className="prefs-row-hint">{email ?? 'No email linked'}</span>
          </span>
          <button
            type="button"
            className="prefs-button"
            disabled={signingOut}
            onClick={() =>
              setConfirm({ title: 'Sign out of Zendaro?', body: signOutBody(email), confirmLabel: 'Sign out', onConfirm: () => void signOut() })
            }
          >
            {signingOut ? 'Signing out…' : 'Sign out'}
          </button>
        </div>
        <Row label="Export my data" text="Every session, project and note, as a ZIP." disabled>
          <PlannedChip />
          <button type="button" className="prefs-button" disabled>
            Export
          </button>
        </Row>
        <Row
          label="Delete account"
          text="Deletes your account and everything synced. What is on this computer stays until you delete its Zendaro folder."
        >
          <PlannedChip />
          {mail && (
            <button
              type="button"
              className="prefs-button is-danger"
              onClick={() =>
                setConfirm({
                  title: 'Delete your account?',
                  body:
                    'Deleting from the app is not built yet. Send us the email that opens next, from your account’s address, and we delete your account and everything synced within 30 days. What is on this computer stays until you delete its Zendaro folder; the Privacy Policy says where it is.',
                  confirmLabel: 'Write the email',
                  danger: true,
                  onConfirm: writeMail,
                })
              }
            >
              Delete account…
            </button>
          )}
        </Row>
        <LegalRow />
      </Section>
      {confirm && <ConfirmDialog request={confirm} onClosed={() => setConfirm(null)} />}
    </>
  );
}
