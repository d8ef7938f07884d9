export { UniversalPanel, type UniversalPanelProps } from './UniversalPanel';
export { Button, TextInput, inputIdFor, type ButtonProps, type TextInputProps } from './OnboardingKit';
export { accountFirstName, type AccountNameTexts } from './accountFirstName';
export { useReducedMotion, prefersReducedMotion } from './useReducedMotion';
export { LegalReader, LEGAL_READER_CLOSE_MS } from './legal/LegalReader';
export { useLegalReader, type LegalReaderHandle } from './legal/useLegalReader';
export { useModalDialog, type ModalDialog } from './legal/useModalDialog';
export { parseLegalMarkdown, splitBold, type LegalBlock, type TextRun } from './legal/parseLegalMarkdown';
export { legalDocuments, legalWebCopyUrl, type LegalDocumentId } from './legal/legalDocuments';
