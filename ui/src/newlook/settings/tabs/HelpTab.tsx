// Help: what's new, feedback, updates and the keyboard shortcuts.
import { useState } from 'react';
import { getOutboxStatus, outboxLine } from '../../../services/cloudSync';
import { Icon } from '../../../components/Icon';
import { useLegalReader } from '../../../onboarding/legal/useLegalReader';
import { openExternalUrl } from '../../../platform';
import { buildConfig } from '../../../services/buildConfig';
import {
  findReleaseNote,
  RELEASE_NOTES,
  requestUpdateCheck,
  requestUpdateRestart,
  updateStatusSpokenText,
  updateStatusText,
  useUpdateStatus,
} from '../../../services/updater';
import { FeedbackForm } from '../FeedbackForm';
import { accountName } from '../rules/account';
import { shortId } from '../rules/billing';
import { Row, Section } from '../controls';
import type { SettingsController } from '../useSettingsController';

export function UpdateRow({ version, platformName }: { version: string; platformName: string }) {
  const state = useUpdateStatus();
  const status = updateStatusText(state, version);
  const busy = state.phase === 'checking' || state.phase === 'downloading' || state.phase === 'installing';
  const restart = status?.restart === true;
  return (
    <Row label="Check for updates" text={status?.text ?? `Zendaro ${version} · ${platformName}`}>
      <span className="prefs-visually-hidden" role="status" aria-live="polite">
        {updateStatusSpokenText(state, version)}
      </span>
      <button
        type="button"
        className="prefs-button"
        disabled={!restart && busy}
        onClick={() => void (restart ? requestUpdateRestart() : requestUpdateCheck())}
      >
        {state.phase === 'checking' && <Icon name="refresh-cw" size={14} className="prefs-spin" />}
        {restart ? 'Restart' : state.phase === 'idle' || state.phase === 'checking' ? 'Check now' : 'Check again'}
      </button>
    </Row>
  );
}

// The sync queue is read each time the panel opens; "unavailable" when there is no answer.
export function DiagnosticsRow({
  profile,
  readQueue = getOutboxStatus,
}: {
  profile: Record<string, unknown> | null;
  readQueue?: typeof getOutboxStatus;
}) {
  const [shown, setShown] = useState(false);
  const [queue, setQueue] = useState<string | null>(null);
  const toggle = () => {
    const opening = !shown;
    setShown(opening);
    if (!opening) return;
    setQueue(null);
    void readQueue().then(
      (state) => setQueue(outboxLine(state)),
      () => setQueue(outboxLine(null)),
    );
  };
  const id = typeof profile?.id === 'string' ? profile.id : null;
  const account = typeof profile?.auth_user_id === 'string' ? profile.auth_user_id : null;
  const done = profile?.onboarding_completed === true || profile?.onboarding_completed === 1;
  return (
    <>
      <Row label="Diagnostics" text="For support: this device’s profile, account and sync queue.">
        <button type="button" className="prefs-button" aria-expanded={shown} onClick={toggle}>
          {shown ? 'Hide' : 'Show'}
        </button>
      </Row>
      {shown && (
        <dl className="prefs-diagnostics">
          <dt>Profile</dt>
          <dd>{shortId(id)}</dd>
          <dt>Account</dt>
          <dd>{shortId(account)}</dd>
          <dt>Onboarding</dt>
          <dd>{done ? 'Complete' : 'Incomplete'}</dd>
          <dt>Sync queue</dt>
          <dd>{queue ?? '…'}</dd>
        </dl>
      )}
    </>
  );
}

export function LegalRow() {
  const legal = useLegalReader(openExternalUrl);
  return (
    <Row label="Terms and Privacy" text="What Zendaro records, what syncs to your account, and the rules for using it.">
      <button type="button" className="prefs-button" onClick={() => legal.open('terms')}>
        Terms
      </button>
      <button type="button" className="prefs-button" onClick={() => legal.open('privacy')}>
        Privacy
      </button>
      {legal.reader}
    </Row>
  );
}

export function HelpTab({ c }: { c: SettingsController }) {
  const note = findReleaseNote(RELEASE_NOTES, c.version) ?? RELEASE_NOTES[0] ?? null;
  const profile = c.profile as Record<string, unknown> | null;
  const email = typeof profile?.email === 'string' ? profile.email : '';
  const commandKeys = c.platform === 'macos' ? ['⌘', 'K'] : ['Ctrl', 'K'];
  return (
    <>
      {note && (
        <Section id="whats-new" title={`What’s new in ${c.version || note.version}`} caption={note.description}>
          {note.changes.map((change) => (
            <Row key={change.label} label={change.label} text={change.description} />
          ))}
          {buildConfig.downloadsUrl && (
            <Row label="All updates">
              <button type="button" className="prefs-button" onClick={() => void openExternalUrl(buildConfig.downloadsUrl)}>
                All updates
              </button>
            </Row>
          )}
        </Section>
      )}
      <Section id="feedback" title="Send feedback" caption="A bug or an idea, straight to the board.">
        <FeedbackForm platform={c.platform} platformName={c.platformName} version={c.version} accountName={accountName(profile)} accountEmail={email} />
      </Section>
      <Section id="updates" title="Updates">
        <UpdateRow version={c.version} platformName={c.platformName} />
        {buildConfig.siteUrl && (
          <Row label="Zendaro on the web" text="Downloads, release notes and the changelog.">
            <button type="button" className="prefs-button" onClick={() => void openExternalUrl(buildConfig.siteUrl)}>
              Open
            </button>
          </Row>
        )}
        <LegalRow />
        <DiagnosticsRow profile={profile} />
      </Section>
      <Section id="shortcuts" title="Keyboard shortcuts">
        <Row label="Search or run a command">
          {commandKeys.map((key) => <kbd key={key}>{key}</kbd>)}
        </Row>
        <Row label="Start or stop tracking, from anywhere">
          {c.shortcut.keys.map((key) => <kbd key={key}>{key}</kbd>)}
        </Row>
        <Row label="Close a panel or dialog">
          <kbd>Esc</kbd>
        </Row>
      </Section>
    </>
  );
}
