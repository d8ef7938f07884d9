import { bridge } from './host';

/** Inside the desktop program the shell's URL opener decides; elsewhere a new tab. */
export async function openExternalUrl(url: string): Promise<void> {
  if (!url) return;
  if (bridge().hasHost) {
    await bridge().shell('url.open', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
