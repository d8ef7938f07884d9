// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseLegalMarkdown, splitBold } from './parseLegalMarkdown';
import { legalDocuments } from './legalDocuments';

describe('parseLegalMarkdown', () => {
  it('reads the title, headings, paragraphs and lists of a document', () => {
    const text = '# Terms\r\nEffective today\r\n\r\n## The service\rFirst line  \nsecond line\n\n- **One** item\n  - its child\n- two\n\n### Small\ntext';
    expect(parseLegalMarkdown(text)).toEqual([
      { type: 'title', text: 'Terms' },
      { type: 'paragraph', text: 'Effective today' },
      { type: 'heading', level: 2, text: 'The service' },
      { type: 'paragraph', text: 'First line second line' },
      {
        type: 'list',
        items: [
          { text: '**One** item', children: ['its child'] },
          { text: 'two', children: [] },
        ],
      },
      { type: 'heading', level: 3, text: 'Small' },
      { type: 'paragraph', text: 'text' },
    ]);
  });

  it.each([
    ['an indented item after a paragraph is a new top-level item', 'Some words\n  - word', [
      { type: 'paragraph', text: 'Some words' },
      { type: 'list', items: [{ text: 'word', children: [] }] },
    ]],
    ['four hashes are paragraph text', '#### Not a heading', [{ type: 'paragraph', text: '#### Not a heading' }]],
    ['a hash without a space is paragraph text', '#Tag', [{ type: 'paragraph', text: '#Tag' }]],
    ['a plain line ends the open list', '- a\nafter', [
      { type: 'list', items: [{ text: 'a', children: [] }] },
      { type: 'paragraph', text: 'after' },
    ]],
    ['a heading ends the open paragraph', 'para\n## Head', [
      { type: 'paragraph', text: 'para' },
      { type: 'heading', level: 2, text: 'Head' },
    ]],
    ['an item ends the open paragraph', 'para\n- item', [
      { type: 'paragraph', text: 'para' },
      { type: 'list', items: [{ text: 'item', children: [] }] },
    ]],
    ['blank input gives no blocks', '\n \n\r\n', []],
  ])('%s', (_name, text, expected) => {
    expect(parseLegalMarkdown(text)).toEqual(expected);
  });

  it('parses both shipped documents into a title and sections', () => {
    for (const doc of Object.values(legalDocuments)) {
      const blocks = parseLegalMarkdown(doc.text);
      expect(blocks[0]).toEqual({ type: 'title', text: doc.label });
      expect(blocks.filter((block) => block.type === 'heading').length).toBeGreaterThan(3);
    }
  });
});

describe('splitBold', () => {
  it.each([
    ['two bold words joined by a plain one', '**Keep** and **drop**', [
      { text: 'Keep', bold: true },
      { text: ' and ', bold: false },
      { text: 'drop', bold: true },
    ]],
    ['an unclosed pair stays plain, asterisks included', 'a **b c', [{ text: 'a **b c', bold: false }]],
    ['a closed pair, then an unclosed one', '**x** y **z', [
      { text: 'x', bold: true },
      { text: ' y **z', bold: false },
    ]],
    ['an empty pair adds no run', 'a****b', [
      { text: 'a', bold: false },
      { text: 'b', bold: false },
    ]],
    ['plain text', 'plain', [{ text: 'plain', bold: false }]],
    ['empty text', '', []],
  ])('%s', (_name, text, expected) => {
    expect(splitBold(text)).toEqual(expected);
  });
});
