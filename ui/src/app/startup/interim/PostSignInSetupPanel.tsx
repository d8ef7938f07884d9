// A plain panel where the post-sign-in setup view will mount: the greeting, the restore's
// progress while there is one, and a way to start over.
import type { PlatformKind } from '../../../platform';
import { SystemScreenFrame } from '../../../components/SystemScreen/SystemScreenFrame';
import type { RestoreCard } from '../LaunchCard';
import { LaunchCardBody } from '../LaunchCard';

export interface PostSignInSetupProps {
  platform: PlatformKind;
  kind: 'new' | 'returning';
  name: string;
  card: RestoreCard | null;
  onRetry: () => void;
}

export default function PostSignInSetupPanel({ platform, kind, name, card, onRetry }: PostSignInSetupProps) {
  const title = name ? (kind === 'new' ? 'Welcome,' : 'Welcome back,') : 'Welcome';
  const emphasis = name ? `${name}.` : kind === 'new' ? 'aboard.' : 'back.';
  return (
    <div className="startup-slot" data-slot="post-sign-in" data-setup-kind={kind}>
      <SystemScreenFrame
        platform={platform}
        title={title}
        emphasis={emphasis}
        actions={
          <button type="button" className="system-screen__link" onClick={onRetry}>
            Start over
          </button>
        }
      >
        {card ? <LaunchCardBody card={card} /> : <p>Getting things ready…</p>}
      </SystemScreenFrame>
    </div>
  );
}
