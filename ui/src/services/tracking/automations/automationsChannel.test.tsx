// The automations as they reach the widget: through a real channel, to a widget that answers.
import { describe, expect, it, vi } from 'vitest';
import { ManualClock } from '../../../test/manualClock';
import { mountTracking, project, type Harness } from '../../../test/trackingHarness';
import { WidgetChannel } from '../../widget/widgetChannel';
import type { TrackingProfile } from '../TimeTrackingProvider';
import type { VoiceBridge } from '../../voice';
import { createTrackingAutomations } from './trackingAutomations';
import { TrackingAutomationsDriver } from './TrackingAutomationsDriver';

interface Sent {
  event: string;
  payload: Record<string, unknown>;
}

/** A widget that beats every 5 s and shows whatever it is sent. */
function fakeWidget(clock: ManualClock) {
  const sent: Sent[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const fire = (event: string, payload: unknown) => {
    for (const handler of [...(handlers.get(event) ?? [])]) handler(payload);
  };
  const channel = new WidgetChannel({
    clock,
    emitTo: async (label, event, payload) => {
      expect(label).toBe('mini');
      sent.push({ event, payload: payload as Record<string, unknown> });
      if (event === 'widget:message') {
        const id = (payload as { id: string }).id;
        queueMicrotask(() => fire('widget:message-ack', { id, disposition: 'shown' }));
      }
    },
    listen: async (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => void set.delete(handler);
    },
    mutedMoments: () => [],
  });
  channel.setWidgetVisible(true);
  channel.recordWidgetCreated(clock.now());
  clock.setInterval(() => channel.recordWidgetBeat(clock.now()), 5000);
  return {
    channel,
    messages: () => sent.filter((s) => s.event === 'widget:message').map((s) => s.payload),
    cancels: () => sent.filter((s) => s.event === 'widget:message-cancel').map((s) => s.payload.id),
    press: (messageId: string, actionId: string) => fire('widget:action', { messageId, actionId, source: 'widget' }),
  };
}

const quietVoice: VoiceBridge = {
  pushSwitch: vi.fn(async () => null),
  pushStoredSwitch: vi.fn(async () => ({ enabled: false, supported: false })),
  setAndConfirm: vi.fn(async () => false),
  readStatus: vi.fn(async () => null),
  pushProbeBoundary: vi.fn(async () => undefined),
};

describe('the automations on the widget channel', () => {
  it('an auto-start rule lights the candle and says so on the widget, with 8 s to live', async () => {
    const clock = new ManualClock();
    const widget = fakeWidget(clock);
    const kit = createTrackingAutomations({
      clock,
      voice: quietVoice,
      widget: widget.channel,
      autoStart: {
        readRules: async () => [{ id: 'r1', app_name: '', exe_path: '/usr/bin/gedit', trigger_enabled: true, project_id: 'p2' }],
        readFrontmost: async () => ({ app_name: 'Gedit', exe_path: '/usr/bin/gedit' }),
      },
      suggestions: { readFrontmostApp: async () => 'Gedit', readAffinity: async () => null },
    });
    const h = await mountTracking({
      clock,
      projects: [project('p1'), project('p2', 'active', 'Notes')],
      automations: kit.slots,
      children: <TrackingAutomationsDriver kit={kit} signedIn profile={{ id: 'owner' }} surfaceActive inDesktopShell />,
    });
    await h.advance(35_000);
    expect(h.value().isTracking).toBe(true);
    expect(widget.messages()).toEqual([
      expect.objectContaining({ priority: 'autostart', moment: 'autostart-lit', ttlMs: 8000, actions: [], text: expect.stringContaining('Notes') }),
    ]);
    h.unmount();
    kit.dispose();
  });

  it('an app that means another project offers the switch on the widget; "Switch" there moves the session', async () => {
    const clock = new ManualClock(new Date(2026, 11, 16, 10, 0, 0).getTime());
    const widget = fakeWidget(clock);
    const kit = createTrackingAutomations({
      clock,
      voice: quietVoice,
      widget: widget.channel,
      autoStart: { readRules: async () => [], readFrontmost: async () => null },
      suggestions: {
        readFrontmostApp: async () => 'Figma',
        readAffinity: async () => ({ appSecondsByProject: [{ projectId: 'p2', seconds: 9_000 }], currentProjectSeconds: 20_000 }),
        suggestionsSwitch: () => '1',
      },
    });
    const h = await mountTracking({
      clock,
      projects: [project('p1', 'active', 'Site'), project('p2', 'active', 'Design')],
      automations: kit.slots,
      children: <TrackingAutomationsDriver kit={kit} signedIn profile={{ id: 'owner', app_tracking_allowed: true }} surfaceActive inDesktopShell />,
    });
    await h.act(() => h.value().startTracking('p1', null, 'popup'));
    for (let i = 0; i < 20; i += 1) {
      await h.act(async () => h.value().registerActivity());
      await h.advance(10_000);
    }
    const card = widget.messages().find((m) => m.priority === 'app-suggest');
    expect(card).toMatchObject({ moment: 'app-suggest', text: 'Figma usually means Design. Switch?' });
    await h.act(async () => widget.press(card!.id as string, 'suggest-switch'));
    await h.advance(1_000);
    expect(h.value().activeProject?.id).toBe('p2');
    h.unmount();
    kit.dispose();
  });
});

describe('the idle-return offer on the widget', { timeout: 20_000 }, () => {
  const profile: TrackingProfile = { id: 'owner', idle_threshold_minutes: 5, prompt_discard_idle: true, resume_after_idle: false };

  async function awayAndBack(): Promise<{ h: Harness; widget: ReturnType<typeof fakeWidget> }> {
    const clock = new ManualClock();
    const widget = fakeWidget(clock);
    const h = await mountTracking({ clock, profile, automations: { widget: widget.channel } });
    await h.act(() => h.value().startTracking('p1', null, 'popup'));
    for (let left = 320_000; left > 0; left -= 10_000) await h.advance(10_000);
    await h.act(async () => h.value().registerActivity());
    await h.advance(2_000);
    return { h, widget };
  }

  it('goes to the widget with its id; "idle-discard" there resolves it as the widget\'s answer', async () => {
    const { h, widget } = await awayAndBack();
    const offer = h.value().idleReturnOffer!;
    expect(widget.messages()).toEqual([
      {
        id: offer.id,
        priority: 'idle-return',
        moment: 'idle-return-offer',
        ttlMs: 300_000,
        actions: [{ id: 'idle-keep', label: 'Keep' }, { id: 'idle-discard', label: 'Discard' }],
        text: 'Away 5m. Keep it or drop it?',
        deadlineAt: expect.any(Number),
      },
    ]);
    const entryId = offer.entryId;
    await h.act(async () => widget.press(offer.id, 'idle-discard'));
    await h.advance(1_000);
    expect(h.value().idleReturnOffer).toBeNull();
    const closed = h.store.entries.find((e) => e.id === entryId)!;
    expect(closed.is_active).toBe(false);
    expect(closed.idle_time).toBeLessThan(offer.idleSeconds);
    // The widget's answer is no automatic one: with resume_after_idle off, tracking stays off.
    expect(h.value().isTracking).toBe(false);
    const notice = widget.messages().at(-1)!;
    expect(notice).toMatchObject({ priority: 'idle-return', moment: 'idle-return-offer', actions: [], ttlMs: 8000, text: 'Dropped 5m.' });
    expect(notice.id).not.toBe(offer.id);
    h.unmount();
  });

  it('is withdrawn from the widget when tracking stops, and "Keep" after that changes nothing', async () => {
    const { h, widget } = await awayAndBack();
    const offer = h.value().idleReturnOffer!;
    await h.act(() => h.value().stopTracking());
    expect(h.value().idleReturnOffer).toBeNull();
    expect(widget.cancels()).toEqual([offer.id]);
    const before = widget.messages().length;
    await h.act(async () => widget.press(offer.id, 'idle-keep'));
    await h.advance(1_000);
    expect(widget.messages()).toHaveLength(before);
    h.unmount();
  });

  it('"Keep" on the widget keeps the time and says so', async () => {
    const { h, widget } = await awayAndBack();
    const offer = h.value().idleReturnOffer!;
    await h.act(async () => widget.press(offer.id, 'idle-keep'));
    await h.advance(1_000);
    expect(h.value().idleReturnOffer).toBeNull();
    expect(h.value().currentEntry?.id).toBe(offer.entryId);
    expect(widget.messages().at(-1)).toMatchObject({ text: 'Kept. Back to it.', ttlMs: 8000 });
    h.unmount();
  });
});
