// Copying and saving the portrait. Inside the desktop host the shell puts the PNG on the system
// clipboard (the web view's async clipboard is not relied on for images); in a browser the async
// clipboard takes it, and the image can be saved as a file.
import { bridge } from '../../../platform/host';

export const COPIED = 'Copied. Paste it wherever you like.';
export const COPY_FAILED_DESKTOP = 'The image could not be copied. Try again in a moment.';
export const COPY_FAILED_BROWSER = 'This browser would not copy an image. Save it instead.';
export const STATUS_IDLE = 'No project, app or hour totals are included.';

export const portraitFileName = (end: string) => `zendaro-rhythm-${end}.png`;

export async function toBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  // In slices: one call with every byte as an argument overflows the stack on a large image.
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}

/** The status line after a copy. */
export async function copyPortrait(png: Blob, desktop: boolean): Promise<string> {
  try {
    if (desktop) {
      await bridge().shell('clipboard.writeImage', { png: await toBase64(png) });
    } else {
      if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) throw new Error('no image clipboard');
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]);
    }
    return COPIED;
  } catch (error) {
    console.warn('[RHYTHM] the portrait was not copied:', error);
    return desktop ? COPY_FAILED_DESKTOP : COPY_FAILED_BROWSER;
  }
}

/** Downloads the image; the status line after it. */
export function savePortrait(png: Blob, end: string): string {
  const name = portraitFileName(end);
  const url = URL.createObjectURL(png);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
  return `Saved as ${name}`;
}
