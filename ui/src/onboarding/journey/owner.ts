// The owner check that stops the journey writing for another account or profile, and the gate that
// waits until the signed-in account's local profile is there.
import { JourneyUserError, OWNER_CHANGED_MESSAGE } from './errors';

export interface OwnerProfile {
  id: string;
  auth_user_id?: string | null;
}

export interface OwnerFacts {
  /** Whether the journey component is still mounted. */
  mounted: () => boolean;
  /** The account id the component recorded when it mounted. */
  accountId: () => string | null;
  /** The auth session's user id now. */
  sessionUserId: () => string | null;
  currentProfile: () => OwnerProfile | null;
  /** The profile id the adapter bound, null until bound. */
  boundProfileId: () => string | null;
}

export function ownerChanged(): JourneyUserError {
  return new JourneyUserError(OWNER_CHANGED_MESSAGE);
}

export function ownerHolds(facts: OwnerFacts): boolean {
  const account = facts.accountId();
  const profile = facts.currentProfile();
  const bound = facts.boundProfileId();
  return (
    facts.mounted() &&
    account !== null &&
    account !== '' &&
    profile !== null &&
    bound !== null &&
    bound === profile.id &&
    profile.auth_user_id === account &&
    facts.sessionUserId() === account
  );
}

export function createOwnerCheck(facts: OwnerFacts): () => void {
  return () => {
    if (!ownerHolds(facts)) throw ownerChanged();
  };
}

/** Whether the gate should stand open: the recorded account is signed in and owns the current profile. */
export function profileGateOpen(facts: Pick<OwnerFacts, 'accountId' | 'sessionUserId' | 'currentProfile'>): boolean {
  const account = facts.accountId();
  const profile = facts.currentProfile();
  return account !== null && account !== '' && facts.sessionUserId() === account && profile !== null && profile.auth_user_id === account;
}

/** Open, close, wait: waiters are let through when it opens; wait answers at once while it is open. */
export class OnboardingReadyGate {
  private isOpenNow = false;
  private waiters: Array<() => void> = [];

  get isOpen(): boolean {
    return this.isOpenNow;
  }

  open(): void {
    this.isOpenNow = true;
    const released = this.waiters;
    this.waiters = [];
    for (const release of released) release();
  }

  close(): void {
    this.isOpenNow = false;
  }

  wait(): Promise<void> {
    if (this.isOpenNow) return Promise.resolve();
    return new Promise((release) => this.waiters.push(release));
  }
}

/** Waits for the gate, then binds the current profile (or fails when another one was bound before). */
export function createProfileReadiness(
  gate: OnboardingReadyGate,
  facts: Pick<OwnerFacts, 'currentProfile' | 'boundProfileId'>,
  bind: (profileId: string) => void,
): () => Promise<void> {
  return async () => {
    await gate.wait();
    const profile = facts.currentProfile();
    const bound = facts.boundProfileId();
    if (!profile || (bound !== null && bound !== profile.id)) throw ownerChanged();
    bind(profile.id);
  };
}
