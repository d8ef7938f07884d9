// The in-app reader of the privacy policy and the terms, over the current screen.
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { openExternalUrl } from '../../platform';
import { legalDocuments, legalWebCopyUrl, siteDomain, type LegalDocumentId } from './legalDocuments';
import { parseLegalMarkdown, splitBold, type LegalBlock } from './parseLegalMarkdown';
import { useModalDialog } from './useModalDialog';
import './legalReader.css';

export const LEGAL_READER_CLOSE_MS = 140;

export interface LegalReaderProps {
  document: LegalDocumentId;
  onClose: () => void;
  openUrl?: (url: string) => Promise<void>;
}

function Runs({ text }: { text: string }) {
  return (
    <>
      {splitBold(text).map((run, index) => (run.bold ? <strong key={index}>{run.text}</strong> : <span key={index}>{run.text}</span>))}
    </>
  );
}

function renderBlock(block: LegalBlock, index: number): ReactNode {
  switch (block.type) {
    case 'title':
      return null;
    case 'heading':
      return block.level === 2 ? (
        <h3 key={index} className="legal-reader__h2"><Runs text={block.text} /></h3>
      ) : (
        <h4 key={index} className="legal-reader__h3"><Runs text={block.text} /></h4>
      );
    case 'paragraph':
      return <p key={index}><Runs text={block.text} /></p>;
    case 'list':
      return (
        <ul key={index}>
          {block.items.map((item, itemIndex) => (
            <li key={itemIndex}>
              <Runs text={item.text} />
              {item.children.length > 0 ? (
                <ul>
                  {item.children.map((child, childIndex) => <li key={childIndex}><Runs text={child} /></li>)}
                </ul>
              ) : null}
            </li>
          ))}
        </ul>
      );
  }
}

export function LegalReader({ document: id, onClose, openUrl = openExternalUrl }: LegalReaderProps) {
  const doc = legalDocuments[id];
  const blocks = parseLegalMarkdown(doc.text);
  const title = blocks.find((block) => block.type === 'title');
  const heading = title ? title.text : doc.label;
  const headingId = useId();
  const body = useRef<HTMLDivElement | null>(null);
  const dialog = useModalDialog(onClose, LEGAL_READER_CLOSE_MS);
  const close = () => dialog.finish(onClose);

  useEffect(() => {
    body.current?.focus({ preventScroll: true });
  }, []);

  const openWebCopy = () => {
    openUrl(legalWebCopyUrl(id)).catch((error: unknown) => {
      console.warn('[LEGAL] Could not open the website copy:', error);
    });
  };

  return (
    <dialog
      {...dialog.dialogProps}
      className={['legal-reader', dialog.leaving ? 'is-leaving' : ''].filter(Boolean).join(' ')}
      aria-labelledby={headingId}
      data-legal-document={id}
    >
      <div className="legal-reader__box">
        <header className="legal-reader__head">
          <h2 id={headingId} className="legal-reader__title">{heading}</h2>
          <button type="button" className="legal-reader__close" aria-label="Close" onClick={close}>
            <Icon name="x" size={18} />
          </button>
        </header>
        <div ref={body} className="legal-reader__body" role="region" aria-labelledby={headingId} tabIndex={0}>
          {blocks.map(renderBlock)}
        </div>
        <footer className="legal-reader__foot">
          <button type="button" className="ob-button ob-button--ghost legal-reader__web" onClick={openWebCopy}>
            Open on {siteDomain()}
            <Icon name="arrow-up-right" size={16} />
          </button>
          <button type="button" className="ob-button ob-button--primary legal-reader__done" onClick={close}>
            Done
          </button>
        </footer>
      </div>
    </dialog>
  );
}
