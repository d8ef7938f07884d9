// The Workspace tab's record: the cached one at once, then the hosted one while signed in and online.
import { useCallback, useEffect, useState } from 'react';
import { hasBackendConfig } from '../../services/buildConfig';
import { receiveAuthMirror, type MirrorSource } from '../../services/hostedRelay';
import { cacheWorkspace, loadWorkspace, readCachedWorkspace, renameWorkspace, type Workspace } from '../../services/workspace';

export interface MirroredAccount {
  id: string;
  email: string | null;
}

function useOnline(): boolean {
  const [online, setOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine !== false));
  useEffect(() => {
    const up = () => setOnline(true);
    const down = () => setOnline(false);
    window.addEventListener('online', up);
    window.addEventListener('offline', down);
    return () => {
      window.removeEventListener('online', up);
      window.removeEventListener('offline', down);
    };
  }, []);
  return online;
}

export function useWorkspace(mirrorSource: MirrorSource = receiveAuthMirror, configured: () => boolean = hasBackendConfig) {
  const [account, setAccount] = useState<MirroredAccount | null>(null);
  useEffect(
    () => mirrorSource((mirror) => setAccount(mirror.user ? { id: mirror.user.id, email: mirror.user.email ?? null } : null)),
    [mirrorSource],
  );
  const online = useOnline();
  const signedIn = account !== null && configured();
  const accountId = account?.id ?? null;
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    setWorkspace(readCachedWorkspace(accountId));
    if (!signedIn || !online || !accountId) return;
    let live = true;
    setLoading(true);
    loadWorkspace()
      .then((found) => {
        if (!live || !found) return;
        setWorkspace(found);
        cacheWorkspace(accountId, found);
      })
      .catch(() => undefined)
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [accountId, signedIn, online]);

  const rename = useCallback(
    async (text: string): Promise<string | null> => {
      if (!workspace || !accountId) return 'Nothing to rename yet';
      const result = await renameWorkspace(workspace.orgId, text);
      if (!result.ok) return result.message;
      const next = { ...workspace, name: result.name };
      setWorkspace(next);
      cacheWorkspace(accountId, next);
      return null;
    },
    [workspace, accountId],
  );

  return { account, signedIn, online, workspace, loading, rename };
}
