import { describe, expect, it, vi } from 'vitest';
import { NotificationTemplates } from '../notifications/notificationTemplates';
import type { WidgetDelivery, WidgetDisposition, WidgetMessage } from '../widget/widgetChannel';
import { createRuleSender, errorSlug, type RuleNotification, type SenderProfile, type SurfacePolicy } from './sendRuleNotification';

const NOW = new Date(2026, 2, 10, 11, 0).getTime();

type WidgetAnswer = WidgetDisposition | 'timeout';
type DesktopAnswer = 'ok' | string;

function harness(options: { widget?: WidgetAnswer; desktop?: DesktopAnswer; inFront?: boolean; profile?: SenderProfile; desktopHost?: boolean; chimeOn?: boolean; lastId?: () => string | null; chimeStamp?: { last: number | null } } = {}) {
  const chimes: string[] = [];
  let now = NOW;
  const lines: string[] = [];
  const decisions: Array<{ detail: string; status?: string }> = [];
  const delivered: WidgetMessage[] = [];
  const posted: Array<{ title: string; sound?: boolean }> = [];
  const sender = createRuleSender({
    now: () => now,
    profile: () => options.profile ?? {},
    inDesktopShell: () => options.desktopHost ?? true,
    popupInFront: () => options.inFront ?? false,
    facts: () => ({ isTracking: true, totalsDate: '2026-03-10' }),
    widget: {
      async deliver(message): Promise<WidgetDelivery> {
        delivered.push(message);
        const answer = options.widget ?? 'shown';
        if (answer === 'timeout') return { delivered: false, ack: null, id: message.id! };
        return { delivered: answer === 'shown', ack: { id: message.id!, disposition: answer }, id: message.id! };
      },
      ...(options.lastId ? { lastWidgetMessageId: options.lastId } : {}),
    },
    chime: { enabled: () => options.chimeOn ?? true, play: (tone) => void chimes.push(tone), ...(options.chimeStamp ? { stamp: options.chimeStamp } : {}) },
    notifications: {
      async showFromTemplate(template) {
        posted.push({ title: template.title, sound: template.sound });
        const answer = options.desktop ?? 'ok';
        return answer === 'ok' ? { success: true, notificationId: 'n-1', error: null } : { success: false, notificationId: '', error: answer };
      },
      logDecision: (detail, o) => decisions.push({ detail, status: o?.status }),
    },
    log: (line) => lines.push(line),
    newId: () => 'wm-1',
  });
  return { sender, lines, decisions, delivered, posted, chimes, move: (ms: number) => (now += ms) };
}

const idleRule = (surfacePolicy: SurfacePolicy, extra: Partial<RuleNotification> = {}): RuleNotification => ({
  ruleId: 'idle-threshold',
  template: NotificationTemplates.IDLE_THRESHOLD_HIT(120),
  enabled: true,
  throttleKey: 'idle-threshold',
  urgency: 'interruptive',
  surfacePolicy,
  widget: { priority: 'coach', text: 'Quiet here — still counting.', actions: [{ id: 'idle-start-break', label: 'Break' }], ttlMs: 8000 },
  ...extra,
});

describe('sendRuleNotification', () => {
  it('follows the policy, the widget’s answer and the desktop’s answer', async () => {
    const table: Array<{
      name: string;
      policy: SurfacePolicy;
      setup?: Parameters<typeof harness>[0];
      rule?: Partial<RuleNotification>;
      returns: boolean;
      outcome: string;
      status: string;
      stamped: boolean;
      cooldown: boolean;
      widgetTries: number;
      posts: number;
    }> = [
      { name: 'widget shows it', policy: 'widget-first', returns: true, outcome: 'widget-delivered', status: 'success', stamped: true, cooldown: true, widgetTries: 1, posts: 0 },
      { name: 'widget silent, desktop takes it', policy: 'widget-first', setup: { widget: 'timeout' }, returns: true, outcome: 'delivered-after-widget-timeout', status: 'success', stamped: true, cooldown: true, widgetTries: 1, posts: 1 },
      { name: 'widget busy, widget-only', policy: 'widget-only', setup: { widget: 'dropped-busy' }, returns: false, outcome: 'widget-dropped-busy', status: 'skipped', stamped: true, cooldown: false, widgetTries: 1, posts: 0 },
      { name: 'widget busy, desktop fails too', policy: 'widget-first', setup: { widget: 'dropped-busy', desktop: 'GDBus.Error: org.freedesktop.Notifications.MaxNotificationsExceeded' }, returns: false, outcome: 'failed-gdbus-error-org-freedesktop-notifications-maxnotificationsexceeded', status: 'failure', stamped: true, cooldown: false, widgetTries: 1, posts: 1 },
      { name: 'no payload for the widget', policy: 'widget-first', rule: { widget: undefined }, returns: false, outcome: 'widget-payload-missing', status: 'failure', stamped: true, cooldown: false, widgetTries: 0, posts: 0 },
      { name: 'popup in front, in-app', policy: 'prefer-in-app-when-frontmost', setup: { inFront: true }, returns: true, outcome: 'in-app-visible', status: 'success', stamped: true, cooldown: false, widgetTries: 0, posts: 0 },
      { name: 'popup behind, desktop', policy: 'prefer-in-app-when-frontmost', returns: true, outcome: 'delivered', status: 'success', stamped: true, cooldown: true, widgetTries: 0, posts: 1 },
      { name: 'desktop fails without a text', policy: 'desktop-first', setup: { desktop: '' }, returns: false, outcome: 'failed-unknown', status: 'failure', stamped: true, cooldown: false, widgetTries: 0, posts: 1 },
      { name: 'master switch off', policy: 'desktop-first', setup: { profile: { notifications_enabled: false } }, returns: false, outcome: 'notifications-disabled', status: 'skipped', stamped: false, cooldown: false, widgetTries: 0, posts: 0 },
      { name: 'rule off', policy: 'widget-first', rule: { enabled: false }, returns: false, outcome: 'flag-disabled', status: 'skipped', stamped: false, cooldown: false, widgetTries: 0, posts: 0 },
      { name: 'outside the desktop shell', policy: 'desktop-first', setup: { desktopHost: false }, returns: false, outcome: 'not-desktop-host', status: 'skipped', stamped: false, cooldown: false, widgetTries: 0, posts: 0 },
      { name: 'quiet hours', policy: 'desktop-first', setup: { profile: { dnd_enabled: true, dnd_start: '10:00', dnd_end: '12:00' } }, returns: false, outcome: 'quiet-hours', status: 'skipped', stamped: false, cooldown: false, widgetTries: 0, posts: 0 },
    ];
    for (const row of table) {
      const h = harness(row.setup);
      const returned = await h.sender.send(idleRule(row.policy, row.rule));
      const got = {
        returns: returned,
        outcome: h.lines.at(-1),
        decision: h.decisions.at(-1),
        stamped: h.sender.stampOf('idle-threshold') === NOW,
        cooldown: h.sender.cooldownAt() === NOW,
        widgetTries: h.delivered.length,
        posts: h.posted.length,
      };
      expect(got, row.name).toEqual({
        returns: row.returns,
        outcome: `[NOTIFICATION_RULE] rule:idle-threshold:${row.outcome}`,
        decision: { detail: `rule:idle-threshold:${row.outcome}`, status: row.status },
        stamped: row.stamped,
        cooldown: row.cooldown,
        widgetTries: row.widgetTries,
        posts: row.posts,
      });
    }
  });

  it('hands the widget the message with its moment, and the desktop the sound setting', async () => {
    const h = harness({ widget: 'dropped-hidden', profile: { play_sounds: false } });
    const shown = vi.fn();
    await h.sender.send(idleRule('widget-first', { onDesktopShown: shown }));
    expect(h.delivered[0]).toMatchObject({ id: 'wm-1', priority: 'coach', moment: 'idle', ttlMs: 8000, actions: [{ id: 'idle-start-break' }] });
    expect(h.posted).toEqual([{ title: 'Still there?', sound: false }]);
    expect(shown).toHaveBeenCalledWith('n-1');
    expect(h.lines.at(-1)).toBe('[NOTIFICATION_RULE] rule:idle-threshold:delivered-after-widget-dropped-hidden');
  });

  it('holds a key for its interval and a second interruptive rule for the cooldown', async () => {
    const h = harness();
    expect(await h.sender.send(idleRule('widget-first'))).toBe(true);
    h.move(60_000);
    expect(await h.sender.send(idleRule('widget-first'))).toBe(false);
    expect(h.lines.at(-1)).toBe('[NOTIFICATION_RULE] rule:idle-threshold:throttled');
    // Another key inside 90 s of the delivery: cooldown, which stamps its own key.
    expect(await h.sender.send(idleRule('widget-first', { ruleId: 'break-ending', throttleKey: 'break-ending:x' }))).toBe(false);
    expect(h.lines.at(-1)).toBe('[NOTIFICATION_RULE] rule:break-ending:cooldown');
    expect(h.sender.stampOf('break-ending:x')).toBe(NOW + 60_000);
    // An ambient rule is not held by it.
    expect(await h.sender.send(idleRule('widget-first', { ruleId: 'goal-halfway', throttleKey: 'goal-halfway:d', urgency: 'ambient' }))).toBe(true);
    h.move(31_000);
    expect(await h.sender.send(idleRule('widget-first', { ruleId: 'break-ending', throttleKey: 'break-ending:y' }))).toBe(true);
  });

  it('turns any error text into a slug', () => {
    const table: Array<[unknown, string]> = [
      ['GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown', 'gdbus-error-org-freedesktop-dbus-error-serviceunknown'],
      ['  --Hello, World!--  ', 'hello-world'],
      ['<script>alert("x")</script>', 'script-alert-x-script'],
      ['ÄÖÜ…', 'unknown'],
      [null, 'unknown'],
      [42, '42'],
    ];
    for (const [error, slug] of table) expect(errorSlug(error)).toBe(slug);
  });
});

describe('the chime after a delivery', () => {
  const checkIn = (id: string): RuleNotification => ({
    ruleId: 'project-checkin',
    template: NotificationTemplates.FOCUS_SESSION_COMPLETE(),
    enabled: true,
    throttleKey: `project-checkin:${id}`,
    throttleIntervalMs: 60_000,
    surfacePolicy: 'widget-first',
    widget: { id, priority: 'check-in', text: 'What did you do since 10:45 AM?' },
  });

  it('two check-ins 1 s apart chime once; 1.5 s later the next one chimes', async () => {
    const h = harness();
    await h.sender.send(checkIn('a'));
    h.move(1000);
    await h.sender.send(checkIn('b'));
    h.move(500);
    await h.sender.send(checkIn('c'));
    expect(h.chimes).toEqual(['soft', 'soft']);
  });

  it('keeps its spacing from the window\'s last chime, a "Try it" one too, and stamps it', async () => {
    const stamp = { last: NOW - 1000 };
    const h = harness({ chimeStamp: stamp });
    await h.sender.send(checkIn('a'));
    expect(h.chimes).toEqual([]);
    h.move(600);
    await h.sender.send(checkIn('b'));
    expect(h.chimes).toEqual(['soft']);
    expect(stamp.last).toBe(NOW + 600);
  });

  it.each([
    ['sounds off', { profile: { play_sounds: false } }],
    ['the Chime preference off', { chimeOn: false }],
    ['a later card on top', { lastId: () => 'someone-else' }],
    ['a desktop delivery', { widget: 'dropped-busy' as const }],
  ])('is silent with %s', async (_name, options) => {
    const h = harness(options);
    await h.sender.send(checkIn('a'));
    expect(h.chimes).toEqual([]);
  });

  it('plays each chiming rule\'s tone; other coach lines stay quiet', async () => {
    const h = harness();
    for (const [ruleId, step] of [['break-ending', 2000], ['goal-achieved', 2000], ['coach-session-hour', 2000], ['idle-threshold', 0]] as const) {
      await h.sender.send({ ...checkIn(ruleId), ruleId, throttleKey: ruleId, urgency: 'ambient' });
      h.move(step);
    }
    expect(h.chimes).toEqual(['bright', 'celebrate', 'soft']);
  });
});
