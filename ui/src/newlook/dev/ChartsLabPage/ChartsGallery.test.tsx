import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ChartsGallery } from './ChartsGallery';

const GALLERY = [
  'Current Session', 'Website Redesign', 'Top Applications', 'Billable Clarity', 'Peak Focus Window', 'Context Switching', 'Friday Energy Dip',
  'Glowing Line Chart', 'Pinging Dot Chart', 'Number Dot Chart', 'Triple Line Chart', 'Smooth Area Chart', 'Stacked Area Chart', 'Gradient Bar Chart',
  'Grouped Bars', 'Stacked Bars', 'Composed Chart', 'Context Switch Rate', 'Donut Chart', 'Pie Chart', 'Radar Chart', 'Radar Chart (Dual)',
  'Radial Progress', 'Radial Rings', 'Sparkline', 'Heatmap',
];

afterEach(cleanup);

describe('the charts gallery', () => {
  it('has its 26 sample cards in order, and a hovered heatmap cell or bar says its value', () => {
    render(<ChartsGallery />);
    const gallery = screen.getByRole('region', { name: 'Interactive chart arsenal in Zendaro style.' });
    expect(within(gallery).getAllByRole('figure').map((f) => f.getAttribute('aria-label'))).toEqual(GALLERY);
    const heatmap = screen.getByRole('figure', { name: 'Heatmap' });
    const cells = heatmap.querySelectorAll('.lab-heat');
    expect(cells).toHaveLength(84);
    // The largest sample value is level 4.
    expect(heatmap.querySelectorAll('.lab-heat--4').length).toBeGreaterThan(0);
    fireEvent.mouseEnter(cells[0]);
    expect(within(heatmap).getByRole('tooltip').textContent).toMatch(/^Mon 8:00 · \d+m$/);
    const dip = screen.getByRole('figure', { name: 'Friday Energy Dip' });
    fireEvent.mouseEnter(within(dip).getByText('Fri').parentElement as HTMLElement);
    expect(within(dip).getByRole('tooltip').textContent).toBe('Fri: 3.9h');
    // Drawing 26 charts in jsdom takes seconds on a loaded machine.
  }, 20_000);
});
