// Known apps: one canonical id per application, so "Google Chrome", "chrome" and "Chrome.exe"
// count and draw as one app. The table order decides which pattern is tried first.

export interface KnownApp {
  id: string;
  name: string;
  pattern: RegExp;
}

export const KNOWN_APPS: readonly KnownApp[] = [
  { id: 'figma', name: 'Figma', pattern: /^figma(\.exe)?$/i },
  { id: 'vscode', name: 'Visual Studio Code', pattern: /^(visual studio code|code|vs ?code)(\.exe)?$/i },
  { id: 'chrome', name: 'Google Chrome', pattern: /^(google chrome|chrome)(\.exe)?$/i },
  { id: 'notion', name: 'Notion', pattern: /^notion(\.exe)?$/i },
  { id: 'slack', name: 'Slack', pattern: /^slack(\.exe)?$/i },
];

export const UNKNOWN_APP_ID = 'unknown';
export const EMPTY_SLUG_APP_ID = 'app';

const byId = new Map(KNOWN_APPS.map((app) => [app.id, app]));

export function appSlug(text: string): string {
  const slug = text
    .trim()
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  return slug || EMPTY_SLUG_APP_ID;
}

export function canonicalAppId(name: string | null | undefined): string {
  const text = String(name ?? '').trim();
  if (!text) return UNKNOWN_APP_ID;
  for (const app of KNOWN_APPS) if (app.pattern.test(text)) return app.id;
  return appSlug(text);
}

/** A recorded name always wins, so an app keeps the name it was tracked with. */
export function appDisplayName(id: string, rawName?: string | null): string {
  const raw = String(rawName ?? '').trim();
  if (raw) return raw;
  return byId.get(id)?.name ?? id;
}

export function isKnownApp(id: string): boolean {
  return byId.has(id);
}
