import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/react';
import { Icon } from '../components/Icon';
import { POPUP_ICONS, PopupIcon, type PopupIconName } from './PopupIcon';

describe('the popup icons', () => {
  it.each(Object.keys(POPUP_ICONS) as PopupIconName[])('"%s" draws exactly what the shared icon of that name draws', (name) => {
    const own = render(<PopupIcon name={name} size={14} className="probe" />).container.innerHTML;
    const shared = render(<Icon name={name} size={14} className="probe" />).container.innerHTML;
    expect(own).toContain('<svg');
    expect(own).toBe(shared);
  });
});
