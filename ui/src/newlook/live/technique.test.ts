// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { durationText, resolveTechnique, techniqueLong, techniqueShort } from './technique';

const templates = [
  { id: 'pomo', name: 'Pomodoro', workDuration: 25, breakDuration: 5, color: '#f00' },
  { id: 'zero', name: '0 / 0', workDuration: 0, breakDuration: 0, isDefault: true },
];

describe('the focus technique', () => {
  it('prefers the session information, then the template, and takes lengths that are not positive as none', () => {
    expect(resolveTechnique(templates, 'pomo', null)).toMatchObject({ id: 'pomo', workSeconds: 1500, breakSeconds: 300, label: '25 / 5', color: '#f00' });
    expect(resolveTechnique(templates, 'pomo', { workDurationSeconds: 3000, breakDurationSeconds: null, templateName: 'Long' })).toMatchObject({
      name: 'Long', workSeconds: 3000, breakSeconds: null, label: 'Freeform',
    });
    expect(resolveTechnique(templates, 'missing', null)).toMatchObject({ id: 'zero', workSeconds: null, breakSeconds: null, label: 'Freeform' });
    expect(resolveTechnique([], null, null)).toMatchObject({ id: 'custom', name: 'Freeform', workSeconds: null });
  });

  it.each([
    [45, '45s'], [5400, '90m'], [7200, '2h'], [7500, '2h 5m'],
  ])('duration text of %i s is %s', (seconds, text) => expect(durationText(seconds)).toBe(text));

  it('writes the short and long texts', () => {
    const pomo = resolveTechnique(templates, 'pomo', null);
    expect(techniqueShort(pomo, false)).toBe('25m focus · 5m break');
    expect(techniqueShort(pomo, true)).toBe('5m break');
    expect(techniqueLong(pomo, false)).toBe('Pomodoro: 25 min focus, 5 min break');
    const numbered = { ...pomo, name: '50 / 10' };
    expect(techniqueLong(numbered, false)).toBe('25 min focus, 5 min break');
    const free = resolveTechnique([], null, null);
    expect([techniqueShort(free, false), techniqueShort(free, true), techniqueLong(free, false)]).toEqual(['Freeform', 'Break', 'Freeform']);
  });
});
