// The collection notice and re-consent wording (one JSON file, which the build also digests), and
// the digest that names it in every stored agreement.
import { buildConfig } from '../../services/buildConfig';
import notice from './noticeTexts.json';

export { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';

/** "sha256:" and 64 hex digits, made by the build from the notice texts and both legal documents. */
export const CONSENT_TEXT_HASH: string = buildConfig.consentTextHash ?? '';

export const COLLECTION_NOTICE_SEEN: readonly string[] = notice.collectionNoticeSeen;
export const COLLECTION_NOTICE_NEVER: readonly string[] = notice.collectionNoticeNever;
export const COLLECTION_NOTICE_STORAGE: string = notice.collectionNoticeStorage;
export const CONSENT_AGREEMENT_LABEL: string = notice.consentAgreementLabel;
export const CONSENT_AGREEMENT_DETAIL: string = notice.consentAgreementDetail;

export interface ReconsentCopy {
  title: string;
  emphasis: string;
  subtitle: string;
  next: string;
  retry: string;
  needsAgreement: string;
  saveFailed: string;
  signOut: string;
}
export const RECONSENT_COPY: Readonly<ReconsentCopy> = notice.reconsentCopy;

export const RECONSENT_FIELD_ID = 'reconsent-agree';
export const RECONSENT_DETAIL_ID = 'reconsent-agree-detail';
