// The address a page uses to show a file the native side keeps on disk (cached app icons). Both
// hosts answer it on the page's own origin: zendaro://app/local-file?path=… in the desktop program,
// http://127.0.0.1:PORT/local-file?path=…&token=T under the test host, whose every request needs
// the run's token. The native route serves only what it confines itself to; the page just asks.
import { isTestHost } from './host';

export const LOCAL_FILE_ROUTE = '/local-file';

// Percent-encoded, never form-encoded: the hosts decode "%20" but read "+" as itself, and a
// profile folder may hold either character.
export function toWebviewAddress(path: string): string {
  if (converter) return converter(path);
  const address = new URL(LOCAL_FILE_ROUTE, window.location.href);
  let query = `path=${encodeURIComponent(path)}`;
  if (isTestHost()) {
    const token = new URLSearchParams(window.location.search).get('token');
    if (token) query += `&token=${encodeURIComponent(token)}`;
  }
  address.search = `?${query}`;
  return address.toString();
}

let converter: ((path: string) => string) | null = null;

/** For a page without a host bridge of its own (a frame): its addresses come from its parent's prefix. */
export function installFileAddressConverter(convert: ((path: string) => string) | null): void {
  converter = convert;
}

/** The address of an empty path with the path last, so a frame can append an encoded one. */
export function fileAddressPrefix(): string {
  const address = new URL(LOCAL_FILE_ROUTE, window.location.href);
  let query = '';
  if (isTestHost()) {
    const token = new URLSearchParams(window.location.search).get('token');
    if (token) query += `token=${encodeURIComponent(token)}&`;
  }
  address.search = `?${query}path=`;
  return address.toString();
}
