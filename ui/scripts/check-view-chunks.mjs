// Build check on Vite's manifest: each window loads only its own view, the dashboard's pages load
// when first opened, the hosted client is never part of the main window's first load, and neither
// is what the main window's popup does not show at its first paint (its later parts, the
// onboarding kit), and the developer pages are in no window's first load.
// Usage: node scripts/check-view-chunks.mjs [dist folder]. Exits 1 and names each fault.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

const uiRoot = new URL('..', import.meta.url).pathname;
const dist = process.argv[2] ?? join(uiRoot, 'dist');
const manifestPath = join(dist, '.vite', 'manifest.json');
if (!existsSync(manifestPath)) {
  console.error(`no ${manifestPath}: build the web app first (npm run build)`);
  process.exit(1);
}
const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
const faults = [];

function staticClosure(key, seen = new Set()) {
  if (seen.has(key) || !manifest[key]) return seen;
  seen.add(key);
  for (const next of manifest[key].imports ?? []) staticClosure(next, seen);
  return seen;
}
const filesOf = (keys) => new Set([...keys].map((key) => manifest[key].file));

// The app's page and the journey recap's framed timeline page.
const ENTRY_PAGES = ['index.html', 'src/onboarding-timeline.html'];
const entries = Object.keys(manifest).filter((key) => manifest[key].isEntry).sort();
if (entries.join() !== [...ENTRY_PAGES].sort().join()) faults.push(`expected the entry pages ${ENTRY_PAGES.join(', ')}, found ${entries.join(', ')}`);
const entryFiles = filesOf(staticClosure('index.html'));

const views = {
  main: 'src/app/views/MainWindow.tsx',
  dashboard: 'src/app/views/DashboardView.tsx',
  mini: 'src/app/views/MiniView.tsx',
};
for (const [view, key] of Object.entries(views)) {
  const chunk = manifest[key];
  if (!chunk || !chunk.isDynamicEntry) faults.push(`the ${view} view (${key}) is not a chunk of its own`);
  else if (entryFiles.has(chunk.file)) faults.push(`the ${view} view (${key}) sits in the entry's first load`);
}
// What the main window fetches before its first paint: the entry and its view with their imports.
const mainFirstLoad = new Set([...entryFiles, ...filesOf(staticClosure(views.main))]);
for (const view of ['dashboard', 'mini']) {
  const chunk = manifest[views[view]];
  if (chunk && mainFirstLoad.has(chunk.file)) faults.push(`the main window's first load holds the ${view} view`);
}

function sourcesUnder(folder) {
  const full = join(uiRoot, folder);
  if (!existsSync(full)) return [];
  return readdirSync(full, { recursive: true })
    .map((name) => join(full, String(name)))
    .filter((path) => statSync(path).isFile() && /\.(ts|tsx)$/.test(path) && !/\.test\.(ts|tsx)$/.test(path))
    .map((path) => relative(uiRoot, path));
}

// Every dashboard page that made it into the build is loaded on its own, outside the main
// window's and the entry's first load.
const pages = sourcesUnder('src/pages').filter((key) => manifest[key]);
if (pages.length === 0) faults.push('no dashboard page is a chunk of its own');
for (const key of pages) {
  const chunk = manifest[key];
  if (!chunk.isDynamicEntry) faults.push(`${key} is not loaded by a dynamic import`);
  else if (mainFirstLoad.has(chunk.file)) faults.push(`${key} is part of the main window's first load`);
}

// The hosted client library, once in the build, is loaded by dynamic import only: the app's own
// wrapper around it is small and may sit in the first load.
for (const key of Object.keys(manifest).filter((path) => path.startsWith('node_modules/@supabase/'))) {
  const chunk = manifest[key];
  if (!chunk.isDynamicEntry) faults.push(`${key} must be loaded by dynamic import`);
  else if (mainFirstLoad.has(chunk.file)) faults.push(`${key} is part of the main window's first load`);
}

// What the popup does not need at its first paint: the automations kit, its driver and the
// notification manager, and the popup's later parts (project menu, minutes editor, idle-return
// card, dial hint).
const laterModules = [
  'src/services/tracking/automations/trackingAutomations.ts',
  'src/services/tracking/automations/TrackingAutomationsDriver.tsx',
  'src/services/notifications/notificationManager.ts',
  'src/trackingPopup/popupLaterPartsChunk.ts',
];
for (const key of laterModules) {
  const chunk = manifest[key];
  if (!chunk || !chunk.isDynamicEntry) faults.push(`${key} is not loaded by a dynamic import`);
  else if (mainFirstLoad.has(chunk.file)) faults.push(`${key} is part of the main window's first load`);
}
// The developer pages load only when a developer route opens: in no window's first load (the
// entry with that window's view and their imports), the dashboard's included.
const developerModules = [
  'src/newlook/dev/DevPage.tsx',
  'src/newlook/dev/DebugPage.tsx',
  'src/newlook/dev/CandleLabPage/CandleLabPage.tsx',
  'src/newlook/dev/ChartsLabPage/ChartsLabPage.tsx',
];
const firstLoads = Object.fromEntries(Object.entries(views).map(([view, key]) => [view, new Set([...entryFiles, ...filesOf(staticClosure(key))])]));
for (const key of developerModules) {
  const chunk = manifest[key];
  if (!chunk || !chunk.isDynamicEntry) {
    faults.push(`${key} is not loaded by a dynamic import`);
    continue;
  }
  for (const [view, files] of Object.entries(firstLoads)) {
    if (files.has(chunk.file)) faults.push(`${key} is part of the ${view} window's first load`);
  }
}
// Code that would come back into the first load through a static import elsewhere is found by a
// text only it holds. Each text must still be somewhere in the build, so a renamed one is noticed.
const laterTexts = [
  ['the shared table of every screen\'s icons', '"party-popper"'],
  ['the auto-start driver', 'Failed to load auto-start rules'],
  ['the idle-return card', 'keep this time?'],
  // The reminder engine and its sender come with the automations kit.
  ['the rule sender', 'delivered-after-widget-'],
  ['the reminder engine', 'The reminders were not given their inputs yet'],
  // The coach's moment messages load with Settings' Widget tab.
  ['the coach\'s moment messages', 'Focus block done. Nice.'],
  // An onboarded person's first paint is the popup: the onboarding kit, its showcase and the
  // re-consent screen load only when a screen shows them.
  ['the onboarding kit', 'Setup steps'],
  ['the feature showcase', 'Knows when you'],
  ['the re-consent screen', 'ob-legal-links'],
];
// The developer pages' texts, in no window's first load.
const developerTexts = [
  ['the developer pages', 'Developer tools and popup tuning are isolated here.'],
  ['the tracking debugger', 'Matrix Debugger'],
  ['the popup layout editor', 'Tune popup sizing and offsets.'],
  ['the debug overlay', 'Run push/pull sync'],
  ['the candle lab', 'Preview boxes are fixed size so the panel never shifts.'],
  ['the charts lab', 'Design playground for advanced data visuals.'],
  // The charts library serves only the charts lab.
  ['the charts library', 'recharts-tooltip-wrapper'],
];
const builtScripts = readdirSync(join(dist, 'assets')).filter((name) => name.endsWith('.js')).map((name) => `assets/${name}`);
const scriptText = (file) => readFileSync(join(dist, file), 'utf8');
for (const [what, text] of laterTexts) {
  if (!builtScripts.some((file) => scriptText(file).includes(text))) faults.push(`no built script holds ${JSON.stringify(text)} (${what}): update this check`);
  else if ([...mainFirstLoad].some((file) => scriptText(file).includes(text))) faults.push(`${what} is part of the main window's first load`);
}
for (const [what, text] of developerTexts) {
  if (!builtScripts.some((file) => scriptText(file).includes(text))) faults.push(`no built script holds ${JSON.stringify(text)} (${what}): update this check`);
  for (const [view, files] of Object.entries(firstLoads)) {
    if ([...files].some((file) => scriptText(file).includes(text))) faults.push(`${what} is part of the ${view} window's first load`);
  }
}

if (faults.length) {
  for (const fault of faults) console.error(`[view-chunks] ${fault}`);
  process.exit(1);
}
const firstLoadBytes = [...mainFirstLoad].reduce((sum, file) => sum + statSync(join(dist, file)).size, 0);
console.log(
  `[view-chunks] ok: ${Object.keys(views).length} views, ${pages.length} page(s), ${developerModules.length} developer chunk(s) and ${laterModules.length} later part(s) load on their own; main window's first load ${(firstLoadBytes / 1024).toFixed(1)} KB of script`,
);
