// The app glyph of a suggestion card: the app's cached icon, found in today's usage summary, else
// the built-in picture of a known app, else its first letter. Icon keys come from the store, which
// a cloud pull fills: only a key of hex digits names a file.
import { useEffect, useState } from 'react';
import { getAppEntriesSummary, getAppIconsDir, type AppEntrySummary } from '../../services/localDb';
import { iconFileAddress } from '../../newlook/data/AppIcon';
import { appLogo } from '../../newlook/data/appLogos';
import { canonicalAppId } from '../../services/timeline/apps';

export const ICON_KEY = /^[0-9a-f]{1,16}$/;

type GlyphRow = Pick<AppEntrySummary, 'app_name' | 'icon_key'>;

/** The rows for the app (a cut name matches by its text before "…"): the first with an icon key, else the first. */
export function findGlyphRow(rows: readonly GlyphRow[], app: string): GlyphRow | null {
  const name = app.trim();
  if (!name) return null;
  const head = name.endsWith('…') ? name.slice(0, -1) : null;
  const matching = rows.filter((r) => typeof r.app_name === 'string' && (r.app_name === name || (head !== null && head !== '' && r.app_name.startsWith(head))));
  return matching.find((r) => typeof r.icon_key === 'string' && r.icon_key !== '') ?? matching[0] ?? null;
}

/** The icon file's web-view address, only for a well-formed key. */
export function glyphAddress(iconsDir: string | null, iconKey: string | null | undefined): string | null {
  if (!iconsDir || typeof iconKey !== 'string' || !ICON_KEY.test(iconKey)) return null;
  return iconFileAddress(iconsDir, iconKey);
}

/** The first letter in capitals, "?" for an empty name. */
export function appLetter(app: string): string {
  return [...app.trim()][0]?.toUpperCase() ?? '?';
}

export interface GlyphSources {
  /** The cached icon, then the built-in picture: each tried in turn until one loads. */
  images: string[];
  letter: string;
}

export function glyphSources(app: string, row: GlyphRow | null, iconsDir: string | null): GlyphSources {
  const images = [glyphAddress(iconsDir, row?.icon_key), appLogo(canonicalAppId(row?.app_name ?? app))].filter((s): s is string => Boolean(s));
  return { images, letter: appLetter(app) };
}

export interface GlyphDeps {
  summary(): Promise<GlyphRow[]>;
  iconsDir(): Promise<string | null>;
}

export const pageGlyphDeps: GlyphDeps = {
  // SQLite reads "today" as its own local day.
  summary: () => getAppEntriesSummary({ scope: 'today', groupByWindow: false }),
  iconsDir: getAppIconsDir,
};

/** The glyph of `app`, looked up once per app; a failed lookup falls back quietly. */
export function useAppGlyph(app: string | null, deps: GlyphDeps = pageGlyphDeps): GlyphSources {
  const [found, setFound] = useState<{ app: string; row: GlyphRow | null; dir: string | null } | null>(null);
  useEffect(() => {
    if (!app) return;
    let gone = false;
    Promise.all([deps.summary().catch(() => [] as GlyphRow[]), deps.iconsDir().catch(() => null)])
      .then(([rows, dir]) => !gone && setFound({ app, row: findGlyphRow(rows, app), dir }))
      .catch(() => undefined);
    return () => {
      gone = true;
    };
  }, [app, deps]);
  const name = app ?? '';
  return found && found.app === name ? glyphSources(name, found.row, found.dir) : glyphSources(name, null, null);
}
