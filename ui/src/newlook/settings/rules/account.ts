// How the Account tab names the person and words its requests.

/** The profile's display name unless it is a placeholder, else the e-mail's local part, else "Zendaro User". */
export function accountName(profile: Record<string, unknown> | null | undefined): string {
  const name = typeof profile?.display_name === 'string' ? profile.display_name.trim() : '';
  if (name && !/^(local user|zendaro user)$/i.test(name)) return name;
  const email = typeof profile?.email === 'string' ? profile.email : '';
  return email.includes('@') ? email.split('@')[0] : 'Zendaro User';
}

/** The first letter of the name, upper-cased; "Z" without one. */
export function accountInitial(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : 'Z';
}

export function signOutBody(email: string | null): string {
  return email ? `You can sign back in any time with ${email}.` : 'You can sign back in any time.';
}

export const DELETE_SUBJECT = 'Delete my Zendaro account';
export const DELETE_BODY = 'Please delete my Zendaro account and everything synced to it.';

/** The delete request mail to the support address; null without one. */
export function deleteAccountMailto(supportEmail: string | null | undefined, email: string | null): string | null {
  const to = supportEmail?.trim() ?? '';
  if (to === '') return null;
  const body = email ? `${DELETE_BODY}\n\nAccount email: ${email}` : DELETE_BODY;
  return `mailto:${to}?subject=${encodeURIComponent(DELETE_SUBJECT)}&body=${encodeURIComponent(body)}`;
}
