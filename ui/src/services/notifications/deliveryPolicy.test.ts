import { describe, expect, it } from 'vitest';
import { clockMinutes, deliveryPolicy, inQuietHours, withSoundSetting, type DeliveryPolicyInput } from './deliveryPolicy';
import { NotificationTemplates } from './notificationTemplates';

const at = (h: number, m: number, s = 0) => new Date(2026, 11, 16, h, m, s);
const NOON = at(12, 0);

const input = (changes: Partial<DeliveryPolicyInput> = {}): DeliveryPolicyInput => ({
  isAuxWindow: false,
  notificationsEnabled: true,
  ruleEnabled: true,
  isDesktopHost: true,
  quietHours: { enabled: false, start: '22:00', end: '07:00' },
  now: NOON,
  throttleKey: 'rule:break',
  throttleLastAt: 0,
  throttleIntervalMs: 600_000,
  urgency: 'ambient',
  interruptiveCooldownAt: 0,
  interruptiveCooldownMs: 90_000,
  surfacePolicy: 'desktop-first',
  isAppFrontmost: false,
  ...changes,
});

describe('quiet hours', () => {
  it.each([
    ['22:00', '07:00', 23, 30, true],
    ['22:00', '07:00', 6, 59, true],
    ['22:00', '07:00', 7, 0, false],
    ['22:00', '07:00', 21, 59, false],
    ['13:00', '14:00', 13, 0, true],
    ['13:00', '14:00', 14, 0, false],
    ['13:00', '13:00', 13, 0, false],
    ['1300', '14:00', 13, 30, false],
    ['9', '14:00', 13, 30, false],
    ['24:00', '07:00', 23, 30, false],
  ])('%s–%s at %s:%s → %s', (start, end, h, m, quiet) => {
    expect(inQuietHours({ enabled: true, start, end, now: at(h, m) })).toBe(quiet);
  });

  it('reads clock texts strictly', () => {
    expect(clockMinutes('07:05')).toBe(425);
    expect(clockMinutes('7:60')).toBeNull();
    expect(clockMinutes('a:00')).toBeNull();
    expect(clockMinutes('')).toBeNull();
    expect(clockMinutes('1:2:3')).toBeNull();
    expect(inQuietHours({ enabled: false, start: '00:00', end: '23:59', now: NOON })).toBe(false);
  });
});

describe('delivery policy', () => {
  it.each<[string, Partial<DeliveryPolicyInput>, ReturnType<typeof deliveryPolicy>]>([
    ['aux window first', { isAuxWindow: true, notificationsEnabled: false }, { action: 'skip', outcome: 'aux-window', stampThrottle: false }],
    [
      'notifications off before the rule switch and quiet hours',
      { notificationsEnabled: false, ruleEnabled: false, quietHours: { enabled: true, start: '00:00', end: '23:59' } },
      { action: 'skip', outcome: 'notifications-disabled', stampThrottle: false },
    ],
    ['rule switch off', { ruleEnabled: false }, { action: 'skip', outcome: 'flag-disabled', stampThrottle: false }],
    ['a plain browser', { isDesktopHost: false }, { action: 'skip', outcome: 'not-desktop-host', stampThrottle: false }],
    [
      'quiet hours',
      { quietHours: { enabled: true, start: '22:00', end: '07:00' }, now: at(23, 30) },
      { action: 'skip', outcome: 'quiet-hours', stampThrottle: false },
    ],
    ['stamped 599 s ago', { throttleLastAt: NOON.getTime() - 599_000 }, { action: 'skip', outcome: 'throttled', stampThrottle: false }],
    ['stamped 600 s ago', { throttleLastAt: NOON.getTime() - 600_000 }, { action: 'desktop', stampThrottle: true }],
    ['no key never throttles', { throttleKey: null, throttleLastAt: NOON.getTime() - 1 }, { action: 'desktop', stampThrottle: true }],
    [
      'interruptive 89 s after the last',
      { urgency: 'interruptive', interruptiveCooldownAt: NOON.getTime() - 89_000 },
      { action: 'skip', outcome: 'cooldown', stampThrottle: true },
    ],
    ['ambient at the same moment', { interruptiveCooldownAt: NOON.getTime() - 89_000 }, { action: 'desktop', stampThrottle: true }],
    ['widget first', { surfacePolicy: 'widget-first' }, { action: 'widget', stampThrottle: true, fallbackToDesktop: true }],
    ['widget only', { surfacePolicy: 'widget-only' }, { action: 'widget', stampThrottle: true, fallbackToDesktop: false }],
    [
      'in-app while in front',
      { surfacePolicy: 'prefer-in-app-when-frontmost', isAppFrontmost: true },
      { action: 'in-app', outcome: 'in-app-visible', stampThrottle: true },
    ],
    ['in-app while in the back', { surfacePolicy: 'prefer-in-app-when-frontmost' }, { action: 'desktop', stampThrottle: true }],
  ])('%s', (_name, changes, decision) => {
    expect(deliveryPolicy(input(changes))).toEqual(decision);
  });

  it('takes the sound out of a template only when sounds are off', () => {
    const template = NotificationTemplates.DAILY_GOAL_ACHIEVED();
    expect(withSoundSetting(template, true)).toBe(template);
    expect(withSoundSetting(template, false)).toEqual({ ...template, sound: false });
    expect(template.sound).toBe(true);
  });
});
