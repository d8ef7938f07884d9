// "Share your portrait": a preview of the image, the switch that adds the measured facts, and the
// ways out (copy, and outside the desktop host also save).
import { useEffect, useRef, useState } from 'react';
import { isDesktopHost } from '../../../platform';
import type { PersonaChoice, RhythmFacts } from '../../../services/rhythm';
import { Switch } from '../../kit/controls';
import { PageDialog } from '../../projects/kit/PageDialog';
// The dialog's frame is drawn by the projects kit's styles.
import '../../projects/kit/projects.css';
import { portraitContent, portraitImage, portraitPng, themeColors } from './portraitImage';
import { COPY_FAILED_BROWSER, COPY_FAILED_DESKTOP, STATUS_IDLE, copyPortrait, savePortrait } from './sharePortrait';

export interface ShareDialogProps {
  persona: PersonaChoice;
  facts: RhythmFacts;
  format: string;
  onClose: () => void;
}

export function ShareDialog({ persona, facts, format, onClose }: ShareDialogProps) {
  const [withFacts, setWithFacts] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [status, setStatus] = useState(STATUS_IDLE);
  const [busy, setBusy] = useState(false);
  const png = useRef<Promise<Blob> | null>(null);
  const desktop = isDesktopHost();
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    const content = portraitContent(persona, facts, format);
    const drawn = portraitImage(content, { withFacts, colors: themeColors(host.current ?? document.documentElement) });
    png.current = drawn.then(portraitPng);
    drawn
      .then((canvas) => {
        if (!live) return;
        setPreview(canvas.toDataURL('image/png'));
        performance.mark('rhythm:preview-drawn');
      })
      .catch((error: unknown) => console.warn('[RHYTHM] the portrait was not drawn:', error));
    return () => {
      live = false;
    };
  }, [persona, facts, format, withFacts]);

  const run = async (action: (image: Blob) => Promise<string> | string) => {
    if (busy || !png.current) return;
    setBusy(true);
    try {
      setStatus(await action(await png.current));
    } catch (error) {
      console.warn('[RHYTHM] the portrait could not be made:', error);
      setStatus(desktop ? COPY_FAILED_DESKTOP : COPY_FAILED_BROWSER);
    } finally {
      setBusy(false);
    }
  };

  return (
    <PageDialog
      title="Share your portrait"
      size="medium"
      className="nl-rhythm-share-dialog"
      onClose={onClose}
      footerNote={<span role="status">{status}</span>}
      actions={() => (
        <>
          {desktop ? null : (
            <button type="button" className="nl-ghost" disabled={busy} onClick={() => void run((image) => savePortrait(image, facts.window.end))}>
              Save image
            </button>
          )}
          <button type="button" className="nl-primary" disabled={busy} onClick={() => void run((image) => copyPortrait(image, desktop))}>
            Copy image
          </button>
        </>
      )}
    >
      <div ref={host} className="nl-rhythm-share-body">
        <p>An image of your name and its pattern, made on this device. Nothing is uploaded.</p>
        <div className="nl-rhythm-share-preview">
          {preview ? (
            <img src={preview} width={264} height={139} alt="Preview of the image you would share" />
          ) : (
            <div role="img" aria-label="Preview of the image you would share" aria-busy="true" />
          )}
        </div>
        <Switch checked={withFacts} onChange={setWithFacts} label="Add the three measured facts" row="Add the three measured facts" />
      </div>
    </PageDialog>
  );
}
