// Reloads of cached dashboard queries by key prefix; the cache registers its entries here.
const reloaders = new Map<string, () => unknown>();

export function registerCachedQuery(key: string, reload: () => unknown): () => void {
  reloaders.set(key, reload);
  return () => {
    if (reloaders.get(key) === reload) reloaders.delete(key);
  };
}

export function refreshCachedQueries(prefix: string): void {
  for (const [key, reload] of reloaders) {
    if (!key.startsWith(prefix)) continue;
    try {
      void Promise.resolve(reload()).catch(() => undefined);
    } catch {
      // A reload that fails leaves the old data on screen.
    }
  }
}
