export const CONSENT_TEXT_FILES: readonly string[];
export function consentTextHash(uiRoot: URL | string): string;
