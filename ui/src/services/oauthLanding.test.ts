import { describe, expect, it } from 'vitest';
import { buildOAuthLandingHtml } from './oauthLanding';

const html = buildOAuthLandingHtml();

function parsed() {
  return new DOMParser().parseFromString(html, 'text/html');
}

// Runs the page's own early script against an address and tells which pair shows.
function stateFor(address: string): 'ok' | 'error' {
  const doc = parsed();
  const script = doc.querySelector('script')!.textContent!;
  const url = new URL(address);
  const root = { classList: new Set<string>() };
  const fakeDocument = { documentElement: { classList: { add: (c: string) => root.classList.add(c) } } };
  new Function('window', 'document', script)({ location: { search: url.search, hash: url.hash } }, fakeDocument);
  return root.classList.has('is-error') ? 'error' : 'ok';
}

describe('the sign-in landing page', () => {
  it('is one self-contained document: nothing is fetched, not even the font', () => {
    expect(html.startsWith('<!doctype html><html lang="en">')).toBe(true);
    const doc = parsed();
    expect(doc.title).toBe('Zendaro');
    expect(doc.querySelector('meta[name="color-scheme"]')?.getAttribute('content')).toBe('light dark');
    expect(doc.querySelectorAll('link')).toHaveLength(0);
    expect(doc.querySelectorAll('script[src]')).toHaveLength(0);
    expect(html).not.toMatch(/https?:\/\//);
    expect(doc.querySelector('.fl-logo img')?.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    const style = doc.querySelector('style')!.textContent!;
    expect(style.match(/url\(data:font\/woff2;base64,/g)).toHaveLength(2);
    expect(style).toContain('font-weight:500');
    expect(style).toContain('font-weight:600');
  });

  it('carries both pairs of texts', () => {
    const doc = parsed();
    const text = (selector: string) => doc.querySelector(selector)?.textContent;
    expect(text('.fl-title.fl-when-ok')).toBe('You’re in.');
    expect(doc.querySelector('.fl-title.fl-when-ok em')?.textContent).toBe('in.');
    expect(text('.fl-text.fl-when-ok')).toBe('All yours, you can close this tab.');
    expect(text('.fl-title.fl-when-error')).toBe('Sign-in didn’t finish.');
    expect(text('.fl-text.fl-when-error')).toBe('Go back to Zendaro and try again.');
  });

  it.each([
    ['http://localhost:17865/?code=abc', 'ok'],
    ['http://localhost:17865/', 'ok'],
    ['http://localhost:17865/?error=access_denied&error_description=no', 'error'],
    ['http://localhost:17865/?code=abc#error_code=bad_oauth_state', 'error'],
    ['http://localhost:17865/?error=', 'ok'],
  ])('%s shows the %s pair', (address, state) => {
    expect(stateFor(address)).toBe(state);
  });

  it('switches to the dark tokens by the system preference alone, unless the root asks for light', () => {
    const style = parsed().querySelector('style')!.textContent!;
    expect(style).toMatch(/@media \(prefers-color-scheme:dark\)\{:root:not\(\[data-theme="light"\]\)\{--surface-canvas:#1c1714;/);
    expect(style).toMatch(/:root\[data-theme="dark"\]\{--surface-canvas:#1c1714;/);
  });
});
