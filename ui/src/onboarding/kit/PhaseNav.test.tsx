import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { resetBridge } from '../../platform';
import { FakeHost } from '../../test/fakeHost';
import { PhaseNav } from './PhaseNav';

afterEach(() => resetBridge());

describe('PhaseNav', () => {
  it('moves the window on a primary-button press on the strip, and only then', async () => {
    const host = new FakeHost('main');
    render(<PhaseNav current={1} />);
    const item = screen.getByText('Permissions');
    fireEvent.mouseDown(item, { button: 2 });
    fireEvent.mouseDown(item, { button: 1 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.ops.filter((op) => op.startsWith('window.startDragging'))).toEqual([]);
    fireEvent.mouseDown(item, { button: 0 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.ops.filter((op) => op.startsWith('window.startDragging'))).toEqual(['window.startDragging main']);
  });
});
