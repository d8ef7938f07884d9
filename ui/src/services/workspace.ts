// The account's hosted workspace: its first membership and the workspace it names, cached on this
// device per account, and its rename. Every call goes through main's hosted relay.
import { hostedRelay } from './hostedRelay';

export type WorkspaceRole = 'owner' | 'admin' | 'member';

export interface Workspace {
  orgId: string;
  name: string;
  role: WorkspaceRole;
}

export const WORKSPACE_CACHE_PREFIX = 'zendaro-workspace:';
export const WORKSPACE_NAME_MAX = 60;
export const RENAME_REFUSED_TEXT = 'Only an owner or admin can rename it.';
export const RENAME_FAILED_TEXT = 'The name could not be saved. Try again.';

export function roleOf(value: unknown): WorkspaceRole {
  return value === 'owner' || value === 'admin' ? value : 'member';
}

export function readCachedWorkspace(accountId: string | null | undefined): Workspace | null {
  if (!accountId) return null;
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(WORKSPACE_CACHE_PREFIX + accountId) ?? 'null');
    if (!parsed || typeof parsed !== 'object') return null;
    const { orgId, name, role } = parsed as Record<string, unknown>;
    if (typeof orgId !== 'string' || typeof name !== 'string') return null;
    return { orgId, name, role: roleOf(role) };
  } catch {
    return null;
  }
}

export function cacheWorkspace(accountId: string, workspace: Workspace): void {
  try {
    window.localStorage.setItem(WORKSPACE_CACHE_PREFIX + accountId, JSON.stringify(workspace));
  } catch {
    // Without storage the workspace is read again next time.
  }
}

const firstRow = (data: unknown): Record<string, unknown> | null =>
  Array.isArray(data) && data[0] && typeof data[0] === 'object' ? (data[0] as Record<string, unknown>) : null;

/** The account's first workspace; null when none is found or a read fails. */
export async function loadWorkspace(): Promise<Workspace | null> {
  const membership = await hostedRelay.call('workspace.membership');
  const member = membership.error ? null : firstRow(membership.data);
  if (!member || typeof member.org_id !== 'string') return null;
  const org = await hostedRelay.call('workspace.org', { orgId: member.org_id });
  const row = org.error ? null : firstRow(org.data);
  if (!row) return null;
  return { orgId: member.org_id, name: typeof row.name === 'string' ? row.name : '', role: roleOf(member.role) };
}

export function validateWorkspaceName(text: string): string | null {
  const name = text.trim();
  if (name === '') return 'Give your workspace a name.';
  if (name.length > WORKSPACE_NAME_MAX) return `Keep it to ${WORKSPACE_NAME_MAX} characters.`;
  return null;
}

export type RenameResult = { ok: true; name: string } | { ok: false; message: string };

/** The server checks the caller's role; its refusal is worded for the user. */
export async function renameWorkspace(orgId: string, text: string): Promise<RenameResult> {
  const invalid = validateWorkspaceName(text);
  if (invalid) return { ok: false, message: invalid };
  const name = text.trim();
  const result = await hostedRelay.call('org.rename', { orgId, name });
  if (result.error) {
    return { ok: false, message: /owner or admin/i.test(result.error.message) ? RENAME_REFUSED_TEXT : RENAME_FAILED_TEXT };
  }
  return { ok: true, name: typeof result.data === 'string' ? result.data : name };
}
