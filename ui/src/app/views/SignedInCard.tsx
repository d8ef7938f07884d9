// Stands where the start-up routing will go after a sign-in: who is signed in, and a way out.
import type { PlatformKind } from '../../platform';
import { SystemScreenFrame } from '../../components/SystemScreen/SystemScreenFrame';

export interface SignedInCardProps {
  platform: PlatformKind;
  email: string;
  onSignOut: () => void;
  busy: boolean;
}

export function SignedInCard({ platform, email, onSignOut, busy }: SignedInCardProps) {
  return (
    <div className="signed-in-card" data-screen="signed-in">
      <SystemScreenFrame
        platform={platform}
        title="You’re"
        emphasis="signed in."
        actions={
          <button type="button" className="system-screen__button" onClick={onSignOut} disabled={busy}>
            Sign out
          </button>
        }
      >
        <p>
          Signed in as <strong className="signed-in-card__email">{email}</strong>.
        </p>
      </SystemScreenFrame>
    </div>
  );
}
