/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import { consentTextHash } from './scripts/consentDigest.mjs';

// The default build talks to the local hosted stand-in with its development publishable key (it
// ships in the client and is no secret). ZENDARO_SUPABASE_URL / ZENDARO_SUPABASE_KEY point a build
// at a real project; set empty, they make a build without backend configuration.
const DEV_BACKEND_URL = 'http://127.0.0.1:54321';
const DEV_PUBLISHABLE_KEY = 'sb_publishable_ZendaroLocalStandinDevelopment1';
const DEFAULT_DOWNLOADS_URL = 'https://zendaro.app/downloads';
const DEFAULT_SITE_URL = 'https://zendaro.app';
// Set empty, the Help tab hides "Open the board" and the Account tab's delete-account mail.
const DEFAULT_FEEDBACK_BOARD_URL = 'https://zendaro.app/feedback';
const DEFAULT_SUPPORT_EMAIL = 'support@zendaro.app';
// The legal texts name the maker, a contact address and a jurisdiction. A build for people sets
// all three; left empty, the documents show placeholders that read as such.
const DEFAULT_LEGAL_MAKER = '';
const DEFAULT_LEGAL_CONTACT = '';
const DEFAULT_LEGAL_JURISDICTION = '';

const setting = (name: string, fallback: string) => process.env[name] ?? fallback;
const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as { version: string };
const buildConfig = {
  supabaseUrl: setting('ZENDARO_SUPABASE_URL', DEV_BACKEND_URL),
  supabaseKey: setting('ZENDARO_SUPABASE_KEY', DEV_PUBLISHABLE_KEY),
  downloadsUrl: setting('ZENDARO_DOWNLOADS_URL', DEFAULT_DOWNLOADS_URL),
  siteUrl: setting('ZENDARO_SITE_URL', DEFAULT_SITE_URL),
  feedbackBoardUrl: setting('ZENDARO_FEEDBACK_BOARD_URL', DEFAULT_FEEDBACK_BOARD_URL),
  supportEmail: setting('ZENDARO_SUPPORT_EMAIL', DEFAULT_SUPPORT_EMAIL),
  legalMaker: setting('ZENDARO_LEGAL_MAKER', DEFAULT_LEGAL_MAKER),
  legalContact: setting('ZENDARO_LEGAL_CONTACT', DEFAULT_LEGAL_CONTACT),
  legalJurisdiction: setting('ZENDARO_LEGAL_JURISDICTION', DEFAULT_LEGAL_JURISDICTION),
  version: pkg.version,
  // Names the notice and legal wording a stored agreement was given to: the documents as shipped,
  // before the legal settings above are filled in.
  consentTextHash: consentTextHash(new URL('./', import.meta.url)),
};

// Date tests are written against one zone with daylight saving; the test workers inherit it.
if (process.env.VITEST) process.env.TZ = 'Europe/London';

// scripts/run-app reads which backend the build talks to here (the folder is not embedded), to
// start the local stand-in only for the default address.
const backendNote: Plugin = {
  name: 'zendaro-backend-note',
  generateBundle() {
    this.emitFile({
      type: 'asset',
      fileName: '.vite/backend.json',
      source: `${JSON.stringify({ supabaseUrl: buildConfig.supabaseUrl })}\n`,
    });
  },
};

// The app is served from the embedded scheme, so every asset path stays relative.
export default defineConfig({
  base: './',
  plugins: [backendNote],
  define: {
    __ZENDARO_BUILD_CONFIG__: JSON.stringify(buildConfig),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // dist/.vite/manifest.json: the build check reads which chunks each view loads.
    manifest: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      // The journey recap frames the second page (built to src/onboarding-timeline.html).
      input: {
        main: fileURLToPath(new URL('./index.html', import.meta.url)),
        'onboarding-timeline': fileURLToPath(new URL('./src/onboarding-timeline.html', import.meta.url)),
      },
      // lucide-react marks its modules "use client", which means nothing in a client-only bundle.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    // A file that touches no DOM starts with `// @vitest-environment node`: jsdom's set-up per file
    // is most of such a file's time.
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    // Cases against a running hosted stand-in: vitest.standin.config.ts.
    exclude: ['**/node_modules/**', 'src/**/*.standin.test.ts'],
    setupFiles: ['./src/test/setup.ts'],
  },
});
