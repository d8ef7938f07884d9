// "Share your portrait": a preview of the image, the switch that adds the measured facts, and the
// ways out (copy, and outside the desktop host also save).
import { useEffect, useRef, useState } from 'react';
import { isDesktopHost } from '../../../platform';
import type { PersonaChoice, RhythmFacts } from '../../../services/rhythm';
import { Switch } from '../../kit/controls';
import { PageDialog } from '../../projects/kit/PageDialog';
// The dialog's frame is drawn by the projects kit's styles.
import '../../projects/kit/projects.css';
import { PORTRAIT_HEIGHT, PORTRAIT_WIDTH, portraitContent, portraitImage, portraitPng, themeColors } from './portraitImage';
import { COPY_FAILED_BROWSER, COPY_FAILED_DESKTOP, STATUS_IDLE, copyPortrait, savePortrait } from './sharePortrait';

export interface ShareDialogProps {
  persona: PersonaChoice;
  facts: RhythmFacts;
  format: string;
  onClose: () => void;
}

export function ShareDialog({ persona, facts, format, onClose }: ShareDialogProps) {
  const [withFacts, setWithFacts] = useState(false);
  const [drawn, setDrawn] = useState(false);
  const [status, setStatus] = useState(STATUS_IDLE);
  const [busy, setBusy] = useState(false);
  const image = useRef<Promise<HTMLCanvasElement> | null>(null);
  const desktop = isDesktopHost();
  const host = useRef<HTMLDivElement>(null);
  const preview = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    let live = true;
    const content = portraitContent(persona, facts, format);
    // Drawn off screen and shown by one copy, so a slower earlier drawing never lands over a newer one.
    const drawing = portraitImage(content, { withFacts, colors: themeColors(host.current ?? document.documentElement) });
    image.current = drawing;
    drawing
      .then((canvas) => {
        if (!live) return;
        const target = preview.current;
        const ctx = target?.getContext('2d');
        if (target && ctx) {
          ctx.clearRect(0, 0, target.width, target.height);
          ctx.drawImage(canvas, 0, 0);
        }
        setDrawn(true);
        performance.mark('rhythm:preview-drawn');
      })
      .catch((error: unknown) => console.warn('[RHYTHM] the portrait was not drawn:', error));
    return () => {
      live = false;
    };
  }, [persona, facts, format, withFacts]);

  const run = async (action: (image: Blob) => Promise<string> | string) => {
    if (busy || !image.current) return;
    setBusy(true);
    try {
      setStatus(await action(await portraitPng(await image.current)));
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
          <canvas
            ref={preview}
            width={PORTRAIT_WIDTH}
            height={PORTRAIT_HEIGHT}
            role="img"
            aria-label="Preview of the image you would share"
            aria-busy={!drawn}
            data-drawn={drawn ? 'true' : undefined}
          />
        </div>
        <Switch checked={withFacts} onChange={setWithFacts} label="Add the three measured facts" row="Add the three measured facts" />
      </div>
    </PageDialog>
  );
}
