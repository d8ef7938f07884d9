// The address a page uses to show a file the native side keeps on disk (cached app icons). Both
// hosts answer it on the page's own origin: zendaro://app/local-file?path=… in the desktop program,
// http://127.0.0.1:PORT/local-file?path=…&token=T under the test host, whose every request needs
// the run's token. The native route serves only what it confines itself to; the page just asks.
import { isTestHost } from './host';

export const LOCAL_FILE_ROUTE = '/local-file';

export function toWebviewAddress(path: string): string {
  const address = new URL(LOCAL_FILE_ROUTE, window.location.href);
  address.searchParams.set('path', path);
  if (isTestHost()) {
    const token = new URLSearchParams(window.location.search).get('token');
    if (token) address.searchParams.set('token', token);
  }
  return address.toString();
}
