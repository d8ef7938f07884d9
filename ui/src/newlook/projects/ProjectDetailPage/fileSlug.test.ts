// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fileSlug, projectExportFileName } from './fileSlug';

describe('fileSlug', () => {
  it.each([
    ['Brand Refresh 2025', 'brand-refresh-2025'],
    ['Déjà', 'de-ja'],
    ['!!!', 'project'],
    ['', 'project'],
    ['  --Acme__Site--  ', 'acme-site'],
    ['ﬁle №5', 'file-no5'],
    ['日本', 'project'],
  ])('%j gives %j', (name, slug) => {
    expect(fileSlug(name)).toBe(slug);
  });

  it('names the export after the slug and the range', () => {
    expect(projectExportFileName('Brand Refresh 2025', { start: '2025-03-01', end: '2025-03-28' }))
      .toBe('brand-refresh-2025-2025-03-01-2025-03-28.csv');
    expect(projectExportFileName('!!!', { start: '2025-03-01', end: '2025-03-01' })).toBe('project-2025-03-01-2025-03-01.csv');
  });
});
