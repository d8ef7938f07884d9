// The two legal texts shipped in the app, and where their web copies live.
import { buildConfig } from '../../services/buildConfig';
import termsText from './terms.md?raw';
import privacyText from './privacy.md?raw';

export type LegalDocumentId = 'terms' | 'privacy';

export interface LegalDocument {
  id: LegalDocumentId;
  label: string;
  text: string;
  webPath: string;
}

export const legalDocuments: Record<LegalDocumentId, LegalDocument> = {
  terms: { id: 'terms', label: 'Terms of Service', text: termsText, webPath: '/terms-of-use' },
  privacy: { id: 'privacy', label: 'Privacy Policy', text: privacyText, webPath: '/privacy-policy' },
};

export function legalWebCopyUrl(id: LegalDocumentId, siteUrl: string = buildConfig.siteUrl): string {
  return siteUrl.replace(/\/+$/, '') + legalDocuments[id].webPath;
}

/** The domain the reader names on its "Open on" button. */
export function siteDomain(siteUrl: string = buildConfig.siteUrl): string {
  try {
    return new URL(siteUrl).host;
  } catch {
    return siteUrl;
  }
}
