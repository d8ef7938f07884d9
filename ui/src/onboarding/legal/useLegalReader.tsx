// Gives any screen the legal reader: open it, a link handler, and the element to place.
import { useCallback, useState, type MouseEvent, type ReactNode } from 'react';
import { LegalReader } from './LegalReader';
import type { LegalDocumentId } from './legalDocuments';

export interface LegalReaderHandle {
  open: (id: LegalDocumentId) => void;
  linkTo: (id: LegalDocumentId) => (event: MouseEvent<HTMLElement>) => void;
  reader: ReactNode;
}

export function useLegalReader(openUrl?: (url: string) => Promise<void>): LegalReaderHandle {
  const [open, setOpen] = useState<LegalDocumentId | null>(null);
  const close = useCallback(() => setOpen(null), []);
  const linkTo = useCallback(
    (id: LegalDocumentId) => (event: MouseEvent<HTMLElement>) => {
      event.preventDefault();
      setOpen(id);
    },
    [],
  );
  // Keyed by document, so each document gets a fresh reader.
  const reader = open ? <LegalReader key={open} document={open} onClose={close} openUrl={openUrl} /> : null;
  return { open: setOpen, linkTo, reader };
}
