// The small markdown subset the two legal texts are written in: a title, level-2 and level-3
// headings, paragraphs, bullet lists with one level of children, and bold runs.

export type LegalBlock =
  | { type: 'title'; text: string }
  | { type: 'heading'; level: 2 | 3; text: string }
  | { type: 'paragraph'; text: string }
  | { type: 'list'; items: LegalListItem[] };

export interface LegalListItem {
  text: string;
  children: string[];
}

export interface TextRun {
  text: string;
  bold: boolean;
}

const CHILD_ITEM = /^ {2,}- (.+)$/;
const HEADING = /^(#{1,3}) (.+)$/;

export function parseLegalMarkdown(source: string): LegalBlock[] {
  const blocks: LegalBlock[] = [];
  let paragraph: string[] | null = null;
  let list: LegalListItem[] | null = null;

  const endParagraph = () => {
    if (paragraph && paragraph.length > 0) blocks.push({ type: 'paragraph', text: paragraph.join(' ') });
    paragraph = null;
  };
  const endList = () => {
    if (list && list.length > 0) blocks.push({ type: 'list', items: list });
    list = null;
  };

  const lines = source.replace(/\r\n?/g, '\n').split('\n').map((line) => line.trimEnd());
  for (const line of lines) {
    if (line === '') {
      endParagraph();
      endList();
      continue;
    }
    const child = CHILD_ITEM.exec(line);
    const openList = list as LegalListItem[] | null;
    if (child && openList && openList.length > 0) {
      openList[openList.length - 1].children.push(child[1].trim());
      continue;
    }
    const unindented = line.trimStart();
    if (unindented.startsWith('- ')) {
      endParagraph();
      list ??= [];
      list.push({ text: unindented.slice(2).trim(), children: [] });
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      endParagraph();
      endList();
      const text = heading[2].trim();
      const level = heading[1].length;
      blocks.push(level === 1 ? { type: 'title', text } : { type: 'heading', level: level as 2 | 3, text });
      continue;
    }
    endList();
    paragraph ??= [];
    paragraph.push(line.trim());
  }
  endParagraph();
  endList();
  return blocks;
}

export function splitBold(text: string): TextRun[] {
  const runs: TextRun[] = [];
  let rest = text;
  for (;;) {
    const open = rest.indexOf('**');
    const close = open < 0 ? -1 : rest.indexOf('**', open + 2);
    if (open < 0 || close < 0) {
      if (rest !== '') runs.push({ text: rest, bold: false });
      return runs;
    }
    if (open > 0) runs.push({ text: rest.slice(0, open), bold: false });
    const bold = rest.slice(open + 2, close);
    if (bold !== '') runs.push({ text: bold, bold: true });
    rest = rest.slice(close + 2);
  }
}
