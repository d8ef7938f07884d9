// The shell's loopback listener for OAuth redirects: started with the ports to try and the page to
// answer the browser with, cancelled by port. Its redirects come only to the window that started it.
import { bridge } from './host';
import type { Unlisten } from './bridge';
import { OAUTH_REDIRECT_EVENT } from './protocol';

export interface OAuthRedirect {
  port: number;
  url: string;
}

/** Answers the port bound: the first free one of the list. */
export async function startOAuthListener(ports: number[], body: string): Promise<number> {
  const reply = await bridge().shell('oauth.listen', { ports, body });
  const port = reply && typeof reply === 'object' ? (reply as { port?: unknown }).port : undefined;
  if (typeof port !== 'number') throw new Error('The OAuth listener did not say which port it bound.');
  return port;
}

export async function cancelOAuthListener(port: number): Promise<void> {
  await bridge().shell('oauth.cancel', { port });
}

export function onOAuthRedirect(handler: (redirect: OAuthRedirect) => void): Promise<Unlisten> {
  return bridge().listen(OAUTH_REDIRECT_EVENT, (payload) => {
    if (!payload || typeof payload !== 'object') return;
    const { port, url } = payload as { port?: unknown; url?: unknown };
    if (typeof port === 'number' && typeof url === 'string') handler({ port, url });
  });
}
