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

/** The build's names for who makes the app, where to write and whose law applies. */
export interface LegalParties {
  maker: string;
  contact: string;
  jurisdiction: string;
}

const PLACEHOLDERS: LegalParties = {
  maker: '[the maker’s name]',
  contact: '[the contact address]',
  jurisdiction: '[the jurisdiction]',
};

// A setting is one plain run of words: nothing in it may start a heading, a list or bold text.
const plain = (value: string | undefined) => (value ?? '').replace(/\*+/g, '').replace(/\s+/g, ' ').trim();

/** The documents' {maker}, {contact} and {jurisdiction} filled in, a placeholder where a setting is empty. */
export function fillLegalText(text: string, parties: Partial<LegalParties>): string {
  return text.replace(/\{(maker|contact|jurisdiction)\}/g, (_, key: keyof LegalParties) => plain(parties[key]) || PLACEHOLDERS[key]);
}

const parties: Partial<LegalParties> = {
  maker: buildConfig.legalMaker,
  contact: buildConfig.legalContact,
  jurisdiction: buildConfig.legalJurisdiction,
};

export const legalDocuments: Record<LegalDocumentId, LegalDocument> = {
  terms: { id: 'terms', label: 'Terms of Service', text: fillLegalText(termsText, parties), webPath: '/terms-of-use' },
  privacy: { id: 'privacy', label: 'Privacy Policy', text: fillLegalText(privacyText, parties), webPath: '/privacy-policy' },
};

/** The shipped documents as written, before the build's names are filled in. */
export const legalSources: Record<LegalDocumentId, string> = { terms: termsText, privacy: privacyText };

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
