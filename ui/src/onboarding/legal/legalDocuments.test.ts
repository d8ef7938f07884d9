// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fillLegalText, legalDocuments, legalSources, type LegalDocumentId } from './legalDocuments';
import { parseLegalMarkdown, splitBold } from './parseLegalMarkdown';

/** What the reader would show wrongly: markdown outside its subset, or a name left unfilled. */
function outsideTheSubset(text: string): string[] {
  const problems: string[] = [];
  text.split('\n').forEach((line, index) => {
    const where = `line ${index + 1}: ${line}`;
    if (/^#{4,}\s/.test(line)) problems.push(`a heading deeper than three: ${where}`);
    if (/^\s*([*+]|\d+[.)])\s/.test(line)) problems.push(`a list marker other than "- ": ${where}`);
    if (/^ {1}- |^ {4,}- /.test(line)) problems.push(`a list nested other than by two spaces: ${where}`);
    if (/\[[^\]]*\]\([^)]*\)|<[a-z/][^>]*>|`|^>|\|/.test(line)) problems.push(`a link, tag, code, quote or table: ${where}`);
    if (/(^|[^*])\*([^*]|$)|__|_[^_\s][^_]*_/.test(line)) problems.push(`emphasis other than bold: ${where}`);
    if ((line.match(/\*\*/g) ?? []).length % 2 !== 0) problems.push(`an unclosed bold: ${where}`);
    if (/\{[a-z]+\}/.test(line)) problems.push(`an unfilled name: ${where}`);
    if (/\s$/.test(line)) problems.push(`trailing white space: ${where}`);
  });
  return problems;
}

const SECTIONS: Record<LegalDocumentId, { title: string; h2: string[]; h3: string[] }> = {
  privacy: {
    title: 'Privacy Policy',
    h2: [
      'Who is responsible', 'In short', 'What the app records on your computer', 'What we never collect', 'What leaves your computer',
      'Why we use it', 'Who else handles it', 'How long we keep it', 'Your choices and rights', 'Security', 'Children', 'Changes', 'Contact',
    ],
    h3: ['Account sync', 'Signing in', 'The leaderboard', 'Crash reports and usage statistics', 'The feedback board', 'Updates'],
  },
  terms: {
    title: 'Terms of Service',
    h2: [
      'Who provides the service', 'The service', 'Your account', 'Acceptable use', 'Your content', 'The software', 'Ending your account',
      'Warranty', 'Liability', 'Changes', 'Governing law', 'Contact',
    ],
    h3: [],
  },
};

describe.each(Object.keys(SECTIONS) as LegalDocumentId[])('the shipped %s', (id) => {
  const doc = legalDocuments[id];
  const blocks = parseLegalMarkdown(doc.text);

  it('keeps to the reader’s subset', () => {
    expect(outsideTheSubset(doc.text)).toEqual([]);
    for (const block of blocks) {
      const texts = block.type === 'list' ? block.items.flatMap((item) => [item.text, ...item.children]) : [block.text];
      for (const text of texts) expect(splitBold(text).some((run) => run.text.includes('**'))).toBe(false);
    }
  });

  it('is a title, an effective date, then every section in order', () => {
    expect(blocks[0]).toEqual({ type: 'title', text: SECTIONS[id].title });
    expect(blocks[1]).toEqual({ type: 'paragraph', text: expect.stringMatching(/^Effective \d{1,2} [A-Z][a-z]+ \d{4}$/) });
    const headings = (level: 2 | 3) => blocks.flatMap((block) => (block.type === 'heading' && block.level === level ? [block.text] : []));
    expect(headings(2)).toEqual(SECTIONS[id].h2);
    expect(headings(3)).toEqual(SECTIONS[id].h3);
    // No section is empty.
    blocks.forEach((block, index) => {
      if (block.type === 'heading' && block.level === 2) expect(blocks[index + 1]?.type).not.toBe('heading');
    });
  });

  it('names the maker, the contact address and the jurisdiction from the build, as placeholders when unset', () => {
    expect(legalSources[id]).toMatch(/\{maker\}/);
    expect(doc.text).toContain('[the maker’s name]');
    expect(doc.text).toContain('[the contact address]');
    expect(doc.text).toContain('[the jurisdiction]');
    const filled = fillLegalText(legalSources[id], { maker: 'Example Labs', contact: 'legal@example.com', jurisdiction: 'Ireland' });
    expect(filled).toContain('Example Labs');
    expect(filled).toContain('legal@example.com');
    expect(outsideTheSubset(filled)).toEqual([]);
  });
});

describe('fillLegalText', () => {
  it('keeps a setting to one plain run of words', () => {
    expect(fillLegalText('By {maker}.', { maker: '  **Evil**\n# Heading  ' })).toBe('By Evil # Heading.');
    expect(fillLegalText('{contact}', { contact: '   ' })).toBe('[the contact address]');
    expect(fillLegalText('{other} {maker}', {})).toBe('{other} [the maker’s name]');
  });
});

describe('the privacy policy', () => {
  const text = legalDocuments.privacy.text;
  it.each([
    ['signed out, nothing leaves', /Signed out, nothing leaves your computer/],
    ['no telemetry is sent', /sends no crash reports and no usage statistics/],
    ['no update endpoint in the standard build', /standard build of this version has no update address/],
    ['the leaderboard is opt-in', /leaderboard is off until you join it/],
  ])('says %s', (_, pattern) => {
    expect(text).toMatch(pattern);
  });
});
