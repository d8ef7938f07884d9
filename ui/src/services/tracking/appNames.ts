// How applications and window titles are named in the usage segments, so one app reads the same
// whatever its executable or browser calls it.

const KNOWN_EXECUTABLES: Readonly<Record<string, string>> = {
  'code.exe': 'Visual Studio Code',
  'code - insiders.exe': 'VS Code Insiders',
  'chrome.exe': 'Google Chrome',
  'msedge.exe': 'Microsoft Edge',
  'firefox.exe': 'Firefox',
  'brave.exe': 'Brave Browser',
  'opera.exe': 'Opera',
  'discord.exe': 'Discord',
  'notion.exe': 'Notion',
  'slack.exe': 'Slack',
  'explorer.exe': 'File Explorer',
};

export function normalizeAppName(raw: string): string {
  const known = KNOWN_EXECUTABLES[raw.toLowerCase()];
  if (known) return known;
  return raw
    .replace(/\.exe$/i, '')
    .replace(/[_-]+/g, ' ')
    .trim()
    .split(' ')
    .filter((word) => word !== '')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(' ');
}

const TITLE_SUFFIXES = [
  ' - Google Chrome',
  ' - Microsoft Edge',
  ' - Mozilla Firefox',
  ' - Brave',
  ' - Opera',
  ' - Visual Studio Code',
  ' - VS Code',
  ' \u2014 Visual Studio Code',
  ' \u2014 VS Code',
];

const DOMAIN_TOKEN = /\b[a-z0-9-]+\.[a-z]{2,}(?:\.[a-z]{2,})?\b/i;

export function normalizeWindowTitle(raw: string, appName: string): string {
  if (raw === '') return '';
  let title = raw;
  for (const suffix of TITLE_SUFFIXES) {
    if (title.endsWith(suffix)) title = title.slice(0, -suffix.length).trim();
  }
  if (title === '') return appName;
  const domain = DOMAIN_TOKEN.exec(title);
  return domain ? domain[0].toLowerCase() : title;
}

/** keys × 1 + clicks × 4 + scrolls × 2 + distance / 200, squashed to 0..100. */
export function intensityScore(input: { clicks: number; keys: number; scrolls: number; distance: number }): number {
  const x = input.keys + input.clicks * 4 + input.scrolls * 2 + input.distance / 200;
  const score = Math.round(100 * (1 - Math.exp(-x / 10)));
  return Number.isFinite(score) ? Math.min(100, Math.max(0, score)) : 0;
}
