import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { choosePersona } from '../../../services/rhythm';
import { ago, days, factsOf } from '../../../services/rhythm/rhythmFixtures';

const host = vi.hoisted(() => ({ desktop: false, shell: vi.fn(), drawn: [] as boolean[], encoded: [] as boolean[] }));
vi.mock('../../../platform/host', async (original) => ({
  ...(await original<typeof import('../../../platform/host')>()),
  isDesktopHost: () => host.desktop,
  bridge: () => ({ hasHost: host.desktop, shell: host.shell }),
}));
// jsdom has no canvas: the drawing is stood in for, and records each switch position it drew.
vi.mock('./portraitImage', async (original) => ({
  ...(await original<typeof import('./portraitImage')>()),
  portraitImage: async (_content: unknown, { withFacts }: { withFacts: boolean }) => {
    host.drawn.push(withFacts);
    return { withFacts } as unknown as HTMLCanvasElement;
  },
  portraitPng: async (canvas: { withFacts: boolean }) => (host.encoded.push(canvas.withFacts), new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' })),
}));

const { ShareDialog } = await import('./ShareDialog');
const facts = factsOf(days([ago(11), ago(10), ago(9), ago(8), ago(7), ago(4), ago(3), ago(2)], '05:00', 60));

function open() {
  render(<ShareDialog persona={choosePersona(facts)} facts={facts} format="12h" onClose={() => {}} />);
  return screen.getByRole('dialog', { name: 'Share your portrait' });
}

const status = (dialog: HTMLElement) => within(dialog).getByRole('status');

beforeEach(() => {
  host.desktop = false;
  host.shell.mockReset();
  host.drawn = [];
  host.encoded = [];
  // jsdom's canvas has no 2D context: the preview's copy is skipped, its state still shows.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  HTMLDialogElement.prototype.showModal ??= function showModal(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
});

describe('the share dialog', () => {
  it('previews the portrait and redraws it with the facts when the switch turns on; a copy takes the newest drawing', async () => {
    host.desktop = true;
    host.shell.mockResolvedValue(null);
    const dialog = open();
    expect(within(dialog).getByText('An image of your name and its pattern, made on this device. Nothing is uploaded.')).toBeTruthy();
    const preview = within(dialog).getByRole('img', { name: 'Preview of the image you would share' }) as HTMLCanvasElement;
    expect(preview.tagName).toBe('CANVAS');
    await waitFor(() => expect(preview.getAttribute('data-drawn')).toBe('true'));
    expect([preview.width, preview.height]).toEqual([1200, 630]);
    expect(status(dialog).textContent).toBe('No project, app or hour totals are included.');
    fireEvent.click(within(dialog).getByRole('switch', { name: 'Add the three measured facts' }));
    await waitFor(() => expect(host.drawn).toEqual([false, true]));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Copy image' }));
    await waitFor(() => expect(status(dialog).textContent).toBe('Copied. Paste it wherever you like.'));
    expect(host.encoded).toEqual([true]);
  });

  it('outside the desktop host offers Save, and says to save when the browser will not copy', async () => {
    const dialog = open();
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    URL.createObjectURL = vi.fn(() => 'blob:portrait');
    URL.revokeObjectURL = vi.fn();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save image' }));
    await waitFor(() => expect(status(dialog).textContent).toBe('Saved as zendaro-rhythm-2026-01-30.png'));
    expect((click.mock.contexts[0] as HTMLAnchorElement).download).toBe('zendaro-rhythm-2026-01-30.png');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Copy image' }));
    await waitFor(() => expect(status(dialog).textContent).toBe('This browser would not copy an image. Save it instead.'));
    expect(host.shell).not.toHaveBeenCalled();
  });

  it('in the desktop host copies through the shell only, and says when that failed', async () => {
    host.desktop = true;
    const dialog = open();
    expect(within(dialog).queryByRole('button', { name: 'Save image' })).toBeNull();
    host.shell.mockRejectedValueOnce(new Error('Validation error: The image is not a PNG'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Copy image' }));
    await waitFor(() => expect(status(dialog).textContent).toBe('The image could not be copied. Try again in a moment.'));
    host.shell.mockResolvedValueOnce(null);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Copy image' }));
    await waitFor(() => expect(status(dialog).textContent).toBe('Copied. Paste it wherever you like.'));
    expect(host.shell).toHaveBeenLastCalledWith('clipboard.writeImage', { png: 'iVBORw==' });
  });
});
