// What `link_auth_user` is told about a hosted user.

export interface HostedUserFields {
  id: string;
  email?: string | null;
  user_metadata?: Record<string, unknown> | null;
}

export interface LinkArguments {
  authUserId: string;
  email: string | null;
  displayName: string | null;
  avatarUrl: string | null;
  [key: string]: unknown;
}

function firstText(metadata: Record<string, unknown>, keys: string[]): string | null {
  for (const key of keys) {
    const value = metadata[key];
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return null;
}

export function linkArguments(user: HostedUserFields): LinkArguments {
  const metadata = user.user_metadata ?? {};
  const email = typeof user.email === 'string' && user.email !== '' ? user.email : null;
  let displayName = firstText(metadata, ['display_name', 'full_name', 'name']);
  // The placeholder an older build wrote for accounts without a name is no name.
  if (displayName && displayName.toLowerCase() === 'local user') displayName = null;
  if (!displayName && email) {
    const local = email.split('@')[0].trim();
    displayName = local === '' ? null : local;
  }
  return {
    authUserId: user.id,
    email,
    displayName,
    avatarUrl: firstText(metadata, ['avatar_url', 'picture']),
  };
}
