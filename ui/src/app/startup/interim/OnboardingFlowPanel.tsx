// A plain panel where the onboarding journey will mount: who is signed in, and a way out.
import { SignedInCard } from '../../views/SignedInCard';
import type { PlatformKind } from '../../../platform';

export interface OnboardingFlowProps {
  platform: PlatformKind;
  email: string;
  onComplete: (summary: { accountType: string; displayName: string | null; answers: Record<string, unknown> }) => void;
  onSignOut: () => Promise<void>;
}

export default function OnboardingFlowPanel({ platform, email, onSignOut }: OnboardingFlowProps) {
  return (
    <div className="startup-slot" data-slot="onboarding">
      <SignedInCard platform={platform} email={email} busy={false} onSignOut={() => void onSignOut()} />
    </div>
  );
}
