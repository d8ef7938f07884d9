// The offline notice: this device cannot confirm the account yet.
import type { PlatformKind } from '../../platform';
import { SystemScreenFrame } from '../../components/SystemScreen/SystemScreenFrame';

export interface ConnectRequiredScreenProps {
  platform: PlatformKind;
  retrying: boolean;
  onRetry: () => void;
}

export function ConnectRequiredScreen({ platform, retrying, onRetry }: ConnectRequiredScreenProps) {
  return (
    <div className="connect-required">
      <SystemScreenFrame
        platform={platform}
        title="You’re"
        emphasis="offline."
        actions={
          <button
            type="button"
            className="system-screen__button"
            aria-disabled={retrying}
            onClick={() => {
              if (!retrying) onRetry();
            }}
          >
            {retrying ? 'Checking…' : 'Try again'}
          </button>
        }
      >
        <p>Zendaro needs a quick connection to confirm your account. Your time on this device is safe.</p>
      </SystemScreenFrame>
    </div>
  );
}
