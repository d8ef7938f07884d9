import { describe, expect, it } from 'vitest';
import { axisLabels, hoursPatch, minutesAt, moveKnob, nearestKnob, readHours, windowLabel } from './hoursTrack';

// A track 500 px wide: 478 px between the insets, so 1425 minutes over 478 px.
const WIDTH = 500;

describe('hoursTrack', () => {
  it.each([
    ['a press at the left inset', 11, 0],
    ['a press left of the inset', 0, 0],
    ['a press at the right inset', 489, 1425],
    ['a press beyond the right edge', 600, 1425],
    ['the middle of the usable track (712.5), snapped up to 15 minutes', 250, 720],
  ])('%s: x = %i px → %i minutes', (_name, x, minutes) => {
    expect(minutesAt(x, WIDTH)).toBe(minutes);
  });

  it.each([
    ['strictly nearer the start', 600, 540, 1020, 'start'],
    ['exactly halfway takes the finish', 780, 540, 1020, 'end'],
    ['nearer the finish', 900, 540, 1020, 'end'],
    ['on the start knob', 540, 540, 1020, 'start'],
  ] as const)('%s', (_name, at, start, end, knob) => {
    expect(nearestKnob(at, start, end)).toBe(knob);
  });

  it.each([
    ['the finish dragged below the start stops 15 minutes after it', 'end', 300, { start: 540, end: 555 }],
    ['the start dragged past the finish stops 15 minutes before it', 'start', 1300, { start: 1005, end: 1020 }],
    ['the finish past the last step stops there', 'end', 1500, { start: 540, end: 1425 }],
    ['the start below midnight stops there', 'start', -30, { start: 0, end: 1020 }],
    ['a move snaps to 15 minutes', 'end', 1093, { start: 540, end: 1095 }],
  ] as const)('%s', (_name, knob, to, expected) => {
    expect(moveKnob(knob, to, 540, 1020)).toEqual(expected);
  });

  it.each([
    [480, '8h window'],
    [465, '7h 45m window'],
    [45, '45m window'],
    [0, '0m window'],
  ])('%i minutes read "%s"', (minutes, label) => {
    expect(windowLabel(minutes)).toBe(label);
  });

  it('reads unreadable hours as 9 to 5 and writes only what changed', () => {
    expect(readHours({ start: 'soon', end: '' })).toEqual({ start: 540, end: 1020 });
    expect(hoursPatch({ start: '09:00', end: '17:00' }, { start: 540, end: 1080 })).toEqual({ end: '18:00' });
    expect(hoursPatch({ start: '09:00', end: '17:00' }, { start: 540, end: 1020 })).toEqual({});
  });

  it('labels the axis in the profile’s clock', () => {
    expect(axisLabels('12h')).toEqual(['12 AM', '6 AM', '12 PM', '6 PM', '11:45 PM']);
    expect(axisLabels('24h')).toEqual(['00', '06', '12', '18', '23:45']);
  });
});
