// The digest that names the wording a person agrees to: the collection notice's texts and the two
// legal documents, in that order, each framed by its name and byte length so no two wordings share
// a digest. Read at build time (vite.config.ts) and by the e2e suite, which checks what the store kept.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

export const CONSENT_TEXT_FILES = [
  'src/onboarding/consent/noticeTexts.json',
  'src/onboarding/legal/terms.md',
  'src/onboarding/legal/privacy.md',
];

/** "sha256:" and the lower-case hex digest of the files under the ui folder `uiRoot` (a file URL or path). */
export function consentTextHash(uiRoot) {
  const hash = createHash('sha256');
  for (const file of CONSENT_TEXT_FILES) {
    const bytes = readFileSync(new URL(file, uiRoot));
    hash.update(`${file}\n${bytes.length}\n`);
    hash.update(bytes);
  }
  return `sha256:${hash.digest('hex')}`;
}
