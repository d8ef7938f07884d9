import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { installBridge, resetBridge } from './host';
import { toWebviewAddress } from './localFile';

const ICON = '/home/ann/.local/share/Zendaro/profiles/u 1/app_icons/ef09e0f4895a251d.png';

afterEach(() => {
  resetBridge();
  window.history.replaceState({}, '', '/');
});

describe('toWebviewAddress', () => {
  it('asks the page origin for the file, with the run token under the test host', () => {
    window.history.replaceState({}, '', '/?view=dashboard&host=ws&token=t0k&label=dashboard');
    new FakeHost('dashboard');
    const address = new URL(toWebviewAddress(ICON));
    expect(address.origin).toBe(window.location.origin);
    expect(address.pathname).toBe('/local-file');
    expect(address.searchParams.get('path')).toBe(ICON);
    expect(address.searchParams.get('token')).toBe('t0k');
  });

  it('carries no token outside the test host, and keeps odd characters inside the path value', () => {
    window.history.replaceState({}, '', '/index.html?view=dashboard&token=leak');
    installBridge({ name: 'webkit', ready: Promise.resolve(), send: () => undefined, onMessage: null, onClose: null });
    const odd = 'C:\\Users\\a&b?c#d/x.png';
    const address = new URL(toWebviewAddress(odd));
    expect(address.pathname).toBe('/local-file');
    expect(address.searchParams.get('path')).toBe(odd);
    expect(address.searchParams.has('token')).toBe(false);
    expect(address.hash).toBe('');
  });
});
