import { render, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_CHECK_IN_QUESTION, PREVIEW_PLACEHOLDER, previewContext, previewStills, type PreviewInputs, type PreviewProject } from './previewStates';
import { WidgetPreviews } from './WidgetPreviews';

const NOW = new Date(2026, 11, 16, 14, 30).getTime();
const project = (id: string, name: string, color = '#4f7cff'): PreviewProject => ({ id, name, color });
const inputs = (over: Partial<PreviewInputs> = {}): PreviewInputs => ({
  liveProject: null,
  projects: [project('p1', 'Writing'), project('p2', 'Review', '#60bb98')],
  todayText: '1h 5m',
  goalText: '8h',
  checkIn: { enabled: true, intervalMinutes: 15 },
  nowMs: NOW,
  timeFormat: '12h',
  ...over,
});

const draw = (over: Partial<PreviewInputs> = {}) => render(<WidgetPreviews context={previewContext(inputs(over))} />);
const still = (key: string) => document.querySelector(`figure[data-still="${key}"]`) as HTMLElement;
const picture = (key: string) => still(key).querySelector('.widget-still__stage') as HTMLElement;

describe('widget stills', () => {
  it('are the nine states in order, each a figure read by its title and text only', () => {
    draw();
    const figures = [...document.querySelectorAll('figure.widget-still')];
    expect(figures.map((f) => [f.getAttribute('data-still'), f.querySelector('.widget-still__title')?.textContent, f.querySelector('.widget-still__body')?.textContent])).toEqual([
      ['rest', 'At rest', 'A quiet pill: project and today. Clicks pass through.'],
      ['hover', 'Hover', 'The pill grows into a card with Stop and Break under the project.'],
      ['ask', 'A check-in', 'Every so often while you work: what did you do? A few words become a note.'],
      ['away', 'Back from away', 'The gap you were gone, then Keep or Drop it.'],
      ['status', 'A status line', 'A few words in a chip, then it fades. Never takes a click.'],
      ['switch', 'Switch project', 'A menu with your projects, one tap each.'],
      ['note', 'Writing a note', 'Two lines, Enter to pin it. A half-typed note survives.'],
      ['suggest', 'App suggestion', 'The app, the project it usually means, one tap to switch.'],
      ['goal', 'Goal reached', 'Once a day, with the ring filled. No buttons.'],
    ]);
    for (const figure of figures) {
      const stage = figure.querySelector('.widget-still__stage')!;
      expect(stage.getAttribute('aria-hidden')).toBe('true');
      expect(stage.hasAttribute('inert')).toBe(true);
      // A lit candle and the pill with the project's colour, name and today.
      expect(stage.querySelector('.candle-art.is-lit')).toBeTruthy();
      expect(stage.querySelector('.candle-art.is-animated')).toBeNull();
      expect(stage.querySelector('.desktop-widget__name')?.textContent).toBe('Writing');
      expect(stage.querySelector('.desktop-widget__time')?.textContent).toBe('1h 5m');
      expect((stage.querySelector('.desktop-widget__dot') as HTMLElement).style.background).toBe('rgb(79, 124, 255)');
    }
    // Only the hover and the menu show the tools under the pill.
    expect(figures.filter((f) => f.querySelector('.desktop-widget.is-open')).map((f) => f.getAttribute('data-still'))).toEqual(['hover', 'switch']);
    expect([...picture('hover').querySelectorAll('.desktop-widget__tool')].map((t) => t.textContent)).toEqual(['Stop', 'Break']);
    expect(picture('rest').querySelector('.widget-still__slot')).toBeNull();
  });

  it('word each slot as the widget would', () => {
    draw();
    expect(picture('ask').querySelector('.widget-message__text')?.textContent).toBe(DEFAULT_CHECK_IN_QUESTION);
    expect(DEFAULT_CHECK_IN_QUESTION).toBe('What did you do since 2:15 PM?');
    const away = within(picture('away'));
    expect(away.getByText('Away 6m. Keep it or drop it?')).toBeTruthy();
    expect(picture('away').querySelector('.widget-message__badge')?.textContent).toBe('Away');
    expect([...picture('away').querySelectorAll('.widget-message__action')].map((b) => b.textContent)).toEqual(['Drop it', 'Keep']);
    expect(picture('away').querySelector('.widget-away__labels')?.textContent).toBe('2:24 PM6m away2:30 PM');
    expect(picture('status').querySelector('.widget-chip')?.textContent).toBe('Pinned to Writing at 2:30 PM.');
    expect((picture('note').querySelector('textarea') as HTMLTextAreaElement).value).not.toBe('');
    expect(picture('note').querySelector('.widget-note__title')?.textContent).toBe('On Writing');
    const suggest = picture('suggest');
    expect(suggest.querySelector('.widget-message__text')?.textContent).toBe('VS Code usually means Review. Switch?');
    expect(suggest.querySelector('.widget-message__badge')?.textContent).toBe('Suggestion');
    expect([...suggest.querySelectorAll('.widget-message__action')].map((b) => b.textContent)).toEqual(['Not now', 'Switch to Review']);
    expect(suggest.querySelector('[aria-label="Mute suggestions for this app"]')).toBeTruthy();
    const goal = picture('goal');
    expect(goal.querySelector('.widget-message__text')?.textContent).toBe('Goal reached — 8h today. Well done.');
    expect(goal.querySelector('.widget-message__badge')?.textContent).toBe('Goal');
    expect(goal.querySelector('.widget-ring')?.getAttribute('aria-label')).toBe('8h');
    expect(goal.querySelector('.widget-ring.is-unwinding')).toBeNull();
    expect(goal.querySelector('.widget-message__action')).toBeNull();
  });

  it('take the context’s question and check-in line when given', () => {
    draw({ question: 'What did you do since 13:05?', checkInLine: '42m on Writing since 15:30.' });
    expect(picture('ask').querySelector('.widget-message__text')?.textContent).toBe('What did you do since 13:05?');
    expect(picture('ask').querySelector('.widget-message__line')?.textContent).toBe('42m on Writing since 15:30.');
  });

  it.each([
    ['a short name', 'Review', 'Switch to Review'],
    ['a name over nine characters', 'Long project', 'Switch'],
  ])('the suggestion’s switch names the project for %s only', (_case, name, label) => {
    const stills = previewStills(previewContext(inputs({ projects: [project('p1', 'Writing'), project('p2', name)] })));
    const suggest = stills.find((s) => s.key === 'suggest')!.slot;
    if (suggest.kind !== 'suggest') throw new Error('not the suggestion');
    expect(suggest.card.buttons.buttons.map((b) => b.label)).toEqual(['Not now', label]);
  });

  it('draw the menu with at most four projects, the tracked one among them, and the check-in switch', () => {
    const many = ['A', 'B', 'C', 'D', 'E', 'F'].map((name, i) => project(`p${i}`, name));
    draw({ projects: many, liveProject: many[5] });
    const menu = picture('switch');
    expect([...menu.querySelectorAll('[role="menuitemradio"]')].map((r) => [r.textContent, r.getAttribute('aria-checked')])).toEqual([
      ['A', 'false'], ['B', 'false'], ['C', 'false'], ['F', 'true'],
    ]);
    expect(menu.querySelector('.widget-menu__switch')?.textContent).toBe('Ask me every 15 minutes');
    expect(menu.querySelector('[role="switch"]')?.getAttribute('aria-checked')).toBe('true');
  });

  it('without projects draw the placeholder project, and cut long names as the cards do', () => {
    const context = previewContext(inputs({ projects: [] }));
    expect(context.project).toEqual(PREVIEW_PLACEHOLDER);
    expect(context.projects).toEqual([PREVIEW_PLACEHOLDER]);
    render(<WidgetPreviews context={context} />);
    expect(picture('rest').querySelector('.desktop-widget__name')?.textContent).toBe('Your project');
    expect((picture('rest').querySelector('.desktop-widget__dot') as HTMLElement).style.background).toBe('rgb(128, 157, 224)');
    expect(picture('suggest').querySelector('.widget-message__text')?.textContent).toBe('VS Code usually means Your project. Switch?');
    expect([...picture('switch').querySelectorAll('[role="menuitemradio"]')].map((r) => r.textContent)).toEqual(['Your project']);

    document.body.innerHTML = '';
    const long = '<b>A project with a very long name</b>';
    draw({ projects: [project('p1', long)], liveProject: project('p1', long) });
    expect(picture('status').querySelector('.widget-chip')?.textContent).toBe('Pinned to <b>A project with a… at 2:30 PM.');
    expect(picture('note').querySelector('.widget-note__title')?.textContent).toBe('On <b>A project with…');
    expect(document.querySelector('.widget-still b')).toBeNull();
  });
});
