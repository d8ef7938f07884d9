// Settings fixed when the web app is built (see vite.config.ts for where they come from).

export interface BuildConfig {
  /** The hosted backend's project URL; empty when the build has none. */
  supabaseUrl: string;
  /** The hosted backend's publishable key; empty when the build has none. */
  supabaseKey: string;
  downloadsUrl: string;
  /** The product web site; the legal texts' web copies live under it. */
  siteUrl: string;
  /** The public feedback board; empty hides "Open the board". */
  feedbackBoardUrl?: string;
  /** Where account requests go by mail; empty hides what needs it. */
  supportEmail?: string;
  version: string;
  /** Who makes the app, where to write about the legal texts, and whose law applies; empty shows a placeholder. */
  legalMaker?: string;
  legalContact?: string;
  legalJurisdiction?: string;
  /** "sha256:" and the digest of the notice texts and both legal documents (scripts/consentDigest.mjs). */
  consentTextHash?: string;
}

/** A test run's own stand-in, set on the page by a script that runs before the app's. */
export interface TestBackend {
  supabaseUrl: string;
  supabaseKey: string;
}

declare const __ZENDARO_BUILD_CONFIG__: BuildConfig;

const LOOPBACK_URL = /^http:\/\/127\.0\.0\.1:\d{1,5}$/;

// Test runs start a stand-in per suite on a free port and point their pages at it, so one web build
// serves every run side by side. Only a loopback address is taken: the setting cannot send a
// page's sign-in anywhere else.
export function withTestBackend(config: BuildConfig, backend: unknown): BuildConfig {
  if (typeof backend !== 'object' || backend === null) return config;
  const { supabaseUrl, supabaseKey } = backend as Partial<TestBackend>;
  if (typeof supabaseUrl !== 'string' || !LOOPBACK_URL.test(supabaseUrl)) return config;
  if (typeof supabaseKey !== 'string' || supabaseKey === '') return config;
  return { ...config, supabaseUrl, supabaseKey };
}

export const buildConfig: BuildConfig = withTestBackend(
  __ZENDARO_BUILD_CONFIG__,
  (globalThis as { __ZENDARO_TEST_BACKEND__?: unknown }).__ZENDARO_TEST_BACKEND__,
);

export function hasBackendConfig(config: BuildConfig = buildConfig): boolean {
  return config.supabaseUrl.trim() !== '' && config.supabaseKey.trim() !== '';
}
