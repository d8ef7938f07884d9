// What the journey knows of the signed-in person: names from the session and the profile, the
// e-mail, and the first name those give.
import { guessFirstName as guessFromSources } from '../model/names';

export interface AccountFacts {
  givenName: string | null;
  fullName: string | null;
  displayName: string | null;
  email: string | null;
}

interface SessionUserLike {
  email?: string | null;
  user_metadata?: Record<string, unknown> | null;
}

interface ProfileLike {
  display_name?: string | null;
  email?: string | null;
}

const filled = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value.trim() : null);

export function accountFacts(user: SessionUserLike | null | undefined, profile: ProfileLike | null | undefined): AccountFacts {
  const meta = user?.user_metadata ?? {};
  return {
    givenName: filled(meta.given_name),
    fullName: filled(meta.full_name) ?? filled(meta.name),
    displayName: typeof profile?.display_name === 'string' ? profile.display_name : null,
    email: filled(user?.email) ?? filled(profile?.email),
  };
}

/** The journey's first name: the account's names and the legacy profile's, by the shared name rules. */
export function guessFirstName({ account, legacyName }: { account: AccountFacts; legacyName?: string | null }): string {
  return guessFromSources({ ...account, legacyName: legacyName ?? null });
}
