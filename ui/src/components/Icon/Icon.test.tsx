import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/react';
import { Icon, ICONS, resolveIconName } from '.';
import { DashboardIcon, SlidersIcon } from '.';

describe('Icon', () => {
  it('holds the 138 names and draws each one', () => {
    const names = Object.keys(ICONS);
    expect(names).toHaveLength(138);
    const { container } = render(<>{names.map((name) => <Icon key={name} name={name} />)}</>);
    const drawn = container.querySelectorAll('svg');
    expect(drawn).toHaveLength(138);
    for (const svg of drawn) expect(svg.children.length).toBeGreaterThan(0);
    expect(container.querySelector('.nl-icon-missing')).toBeNull();
  });

  it.each([
    ['dashboard', 'layout-dashboard'],
    ['chart', 'chart-no-axes-column-increasing'],
    ['settings', 'settings-2'],
    ['sliders', 'sliders-horizontal'],
    ['more-horizontal', 'ellipsis'],
    ['nope', null],
  ])('%s resolves to %s', (name, expected) => {
    expect(resolveIconName(name)).toBe(expected);
  });

  it('draws the common frame with its defaults and overrides', () => {
    const { container } = render(<Icon name="timer" />);
    const svg = container.querySelector('svg')!;
    expect([svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox')]).toEqual(['20', '20', '0 0 24 24']);
    expect([svg.getAttribute('fill'), svg.getAttribute('stroke'), svg.getAttribute('stroke-width')]).toEqual(['none', 'currentColor', '1.8']);
    expect([svg.getAttribute('stroke-linecap'), svg.getAttribute('focusable'), svg.getAttribute('aria-hidden')]).toEqual(['round', 'false', 'true']);
    const sized = render(<Icon name="timer" width={30} strokeWidth={2} />).container.querySelector('svg')!;
    expect([sized.getAttribute('width'), sized.getAttribute('height'), sized.getAttribute('stroke-width')]).toEqual(['30', '30', '2']);
  });

  it('is announced only with a label, and an unknown name draws an empty marked element', () => {
    const labelled = render(<Icon name="bell" aria-label="Notifications" />).container.querySelector('svg')!;
    expect(labelled.getAttribute('aria-hidden')).toBeNull();
    const missing = render(<Icon name="unicorn" className="x" />).container.querySelector('svg')!;
    expect(missing.getAttribute('class')).toBe('nl-icon-missing x');
    expect(missing.children).toHaveLength(0);
    expect(render(<DashboardIcon />).container.querySelector('svg')!.children.length).toBeGreaterThan(0);
    expect(render(<SlidersIcon size={12} />).container.querySelector('svg')!.getAttribute('width')).toBe('12');
  });
});
