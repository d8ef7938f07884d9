import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { App } from './App';

describe('App', () => {
  it('renders the product name and tagline', () => {
    render(<App />);
    expect(screen.getByRole('heading', { name: 'Zendaro' })).toBeTruthy();
    expect(screen.getByText('Time & Focus Management')).toBeTruthy();
  });
});
