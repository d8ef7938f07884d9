// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { appDisplayName, canonicalAppId, isKnownApp } from './apps';

describe('canonicalAppId', () => {
  it.each([
    ['Google Chrome', 'chrome'],
    ['chrome', 'chrome'],
    ['Chrome.EXE', 'chrome'],
    ['Code', 'vscode'],
    ['code.exe', 'vscode'],
    ['VSCode', 'vscode'],
    ['VS Code.exe', 'vscode'],
    ['VS  Code', 'vs-code'],
    ['Google Chrome Beta', 'google-chrome-beta'],
    ['Microsoft Word', 'microsoft-word'],
    ['  1Password 7  ', '1password-7'],
    ['Café', 'cafe'],
    ['Ärger', 'a-rger'],
    ['日本語', 'app'],
    ['', 'unknown'],
    ['   ', 'unknown'],
    [undefined, 'unknown'],
    [null, 'unknown'],
  ])('%j gives %s', (name, id) => {
    expect(canonicalAppId(name)).toBe(id);
  });
});

describe('appDisplayName and isKnownApp', () => {
  it.each([
    ['chrome', '  chrome  ', 'chrome'],
    ['chrome', '', 'Google Chrome'],
    ['microsoft-word', undefined, 'microsoft-word'],
    ['vscode', null, 'Visual Studio Code'],
  ])('%s with raw %j shows %s', (id, raw, shown) => {
    expect(appDisplayName(id, raw)).toBe(shown);
  });

  it('knows exactly the five table ids', () => {
    expect(['chrome', 'figma', 'notion', 'slack', 'vscode'].every(isKnownApp)).toBe(true);
    expect(isKnownApp('unknown')).toBe(false);
    expect(isKnownApp('microsoft-word')).toBe(false);
  });
});
