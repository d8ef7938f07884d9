import { openExternalUrl, type PlatformKind } from '../../platform';
import { SystemScreenFrame } from './SystemScreenFrame';

export const CONFIG_MISSING_CODE = 'CFG-MISSING';

export function UnconfiguredScreen({ platform, downloadsUrl }: { platform: PlatformKind; downloadsUrl: string }) {
  return (
    <SystemScreenFrame
      platform={platform}
      title="This build can’t"
      emphasis="start."
      actions={
        <button type="button" className="system-screen__button" onClick={() => void openExternalUrl(downloadsUrl).catch(() => undefined)}>
          Open the downloads page
        </button>
      }
    >
      <p>
        Zendaro was packaged without its cloud configuration, so sign-in and sync are unavailable. This is a build
        problem, not something you did.
      </p>
      <p className="system-screen__small">
        Reinstall Zendaro from the downloads page. If it keeps happening, contact support and mention{' '}
        <code>{CONFIG_MISSING_CODE}</code>.
      </p>
    </SystemScreenFrame>
  );
}
