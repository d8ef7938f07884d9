import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { weekGlance } from '../../services/rhythm';
import { TODAY, ago, rec } from '../../services/rhythm/rhythmFixtures';
import { WeekTab } from './WeekTab';

// Today (Fri 30 Jan) from 09:00 with 12 active minutes in the 9 o'clock hour; Wednesday a full
// morning in Code; Tuesday 10 minutes, too few to count as tracked; Thursday a morning in Code.
const records = [
  rec(ago(0), '09:48', 12, { apps: [['code', 12]] }),
  rec(ago(0), '10:00', 20, { apps: [['code', 20]] }),
  rec(ago(1), '09:00', 120, { apps: [['code', 120]] }),
  rec(ago(2), '08:00', 180, { apps: [['code', 180]] }),
  rec(ago(3), '14:00', 10),
];

function renderWeek(format = '12h') {
  render(<WeekTab week={weekGlance(records, TODAY)} format={format} />);
  return screen.getByRole('region', { name: 'Your week' });
}

describe('the Your week tab', () => {
  it('heads the seven days with their hour range and common scale', () => {
    const tab = renderWeek();
    expect(within(tab).getByRole('heading', { name: 'Seven days, side by side' })).toBeTruthy();
    expect(within(tab).getByText('Active minutes in each hour, 8:00 AM–8:00 PM. Every day on the same scale.')).toBeTruthy();
    expect(within(tab).getByText('60m an hour')).toBeTruthy();
    expect(within(tab).getAllByRole('listitem', { name: /^(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day / })).toHaveLength(7);
  });

  it('labels each day with its tracked time and range, or as untracked', () => {
    renderWeek();
    expect(screen.getByRole('listitem', { name: 'Friday 30 Jan: 32m tracked, 9:50–10:20 AM' })).toBeTruthy();
    expect(screen.getByRole('listitem', { name: 'Wednesday 28 Jan: 3h tracked, 8:00–11:00 AM' })).toBeTruthy();
    expect(screen.getByRole('listitem', { name: 'Tuesday 27 Jan: 10m tracked' })).toBeTruthy();
    expect(screen.getByRole('listitem', { name: 'Saturday 24 Jan: untracked' })).toBeTruthy();
  });

  it('reads the hovered hour, else the range, the minutes or "Untracked"', () => {
    renderWeek();
    const today = screen.getByRole('listitem', { name: /^Friday 30 Jan/ });
    expect(within(today).getByText('Today')).toBeTruthy();
    const readout = today.querySelector('.nl-rhythm-readout')!;
    expect(readout.textContent).toBe('9:50–10:20 AM');
    fireEvent.mouseEnter(today.querySelector('[data-hour="9"]')!);
    expect(readout.textContent).toBe('9 AM · 12m active');
    fireEvent.mouseEnter(today.querySelector('[data-hour="14"]')!);
    expect(readout.textContent).toBe('2 PM · no activity');
    fireEvent.mouseLeave(today.querySelector('.nl-hour-bars')!);
    expect(readout.textContent).toBe('9:50–10:20 AM');
    expect(screen.getByRole('listitem', { name: /^Tuesday/ }).querySelector('.nl-rhythm-readout')!.textContent).toBe('10m');
    expect(screen.getByRole('listitem', { name: /^Saturday/ }).querySelector('.nl-rhythm-readout')!.textContent).toBe('Untracked');
    expect(screen.getByRole('listitem', { name: /^Saturday/ }).querySelector('.nl-rhythm-day-total')!.textContent).toBe('—');
  });

  it('lists what repeated in the profile\'s clock', () => {
    const tab = renderWeek();
    const repeated = within(tab).getByRole('heading', { name: 'What repeated' }).parentElement!;
    expect(within(repeated).getByText('Your days began between 8:00 AM and 9:50 AM.')).toBeTruthy();
    expect(within(repeated).getByText('Code opened 3 of 3 tracked days.')).toBeTruthy();
  });

  it('leaves "What repeated" out when nothing did', () => {
    render(<WeekTab week={weekGlance([rec(ago(0), '09:00', 60)], TODAY)} format="24h" />);
    expect(screen.queryByRole('heading', { name: 'What repeated' })).toBeNull();
    expect(screen.getByText('Active minutes in each hour, 08:00–20:00. Every day on the same scale.')).toBeTruthy();
  });
});
