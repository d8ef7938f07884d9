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
  /** "sha256:" and the digest of the notice texts and both legal documents (scripts/consentDigest.mjs). */
  consentTextHash?: string;
}

declare const __ZENDARO_BUILD_CONFIG__: BuildConfig;

export const buildConfig: BuildConfig = __ZENDARO_BUILD_CONFIG__;

export function hasBackendConfig(config: BuildConfig = buildConfig): boolean {
  return config.supabaseUrl.trim() !== '' && config.supabaseKey.trim() !== '';
}
