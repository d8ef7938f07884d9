import { describe, expect, it } from 'vitest';
import { mountTracking, type Harness } from '../../../test/trackingHarness';
import type { TrackingProfile } from '../TimeTrackingProvider';

const THRESHOLD = { id: 'owner', idle_threshold_minutes: 5 };

/** Renders between ticks, as the page does: one act per few seconds. */
async function advanceInSteps(h: Harness, ms: number) {
  for (let left = ms; left > 0; left -= 10_000) await h.advance(Math.min(10_000, left));
}

/** Tracks on p1, leaves the input alone for `awayMs`, then moves the mouse. */
async function awayAndBack(profile: TrackingProfile, awayMs: number): Promise<Harness> {
  const h = await mountTracking({ profile });
  await h.act(() => h.value().startTracking('p1', 'deep-work', 'popup'));
  await advanceInSteps(h, awayMs);
  expect(h.value().activityStatus).not.toBe('active');
  await h.act(async () => h.value().registerActivity());
  await h.advance(2_000);
  return h;
}

describe('idle return in the tracking context', { timeout: 20_000 }, () => {
  it('320 s away at a 5 s threshold offers to keep or drop; "Discard" closes the entry without them and restarts on p1', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 320_000);
    const offer = h.value().idleReturnOffer!;
    expect(offer).toMatchObject({ entryId: h.value().currentEntry!.id });
    expect(offer.idleSeconds).toBeGreaterThanOrEqual(300);
    expect(h.value().idleReturnMode).toBe('ask');
    const first = offer.entryId;

    await h.act(() => h.value().resolveIdleReturn(offer.id, 'discard'));
    expect(h.value().idleReturnOffer).toBeNull();
    const closed = h.store.entries.find((e) => e.id === first)!;
    expect(closed.is_active).toBe(false);
    expect(closed.idle_time).toBeLessThan(offer.idleSeconds);
    expect(h.value().isTracking).toBe(true);
    expect(h.value().currentEntry).toMatchObject({ project_id: 'p1', template_id: 'deep-work' });
    expect(h.value().currentEntry!.id).not.toBe(first);
    h.unmount();
  });

  it('299 s of idle time gives no offer', async () => {
    // the idle seconds start after the 5 s threshold
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 303_000);
    expect(h.value().idleReturnOffer).toBeNull();
    h.unmount();
  });

  it('"ask" with resume_after_idle false: "Discard" ends tracking', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true, resume_after_idle: false }, 320_000);
    const offer = h.value().idleReturnOffer!;
    await h.act(() => h.value().resolveIdleReturn(offer.id, 'discard', 'widget'));
    expect(h.value().isTracking).toBe(false);
    h.unmount();
  });

  it('"off" discards at once and restarts even with resume_after_idle false', async () => {
    const h = await awayAndBack({ ...THRESHOLD, auto_pause_on_idle: true, resume_after_idle: false }, 320_000);
    await h.advance(1_000);
    expect(h.value().idleReturnOffer).toBeNull();
    expect(h.store.entries.filter((e) => !e.is_active)).toHaveLength(1);
    expect(h.value().isTracking).toBe(true);
    expect(h.value().currentEntry?.project_id).toBe('p1');
    h.unmount();
  });

  it('"keep" makes no offer and changes nothing', async () => {
    const h = await awayAndBack(THRESHOLD, 320_000);
    expect(h.value().idleReturnOffer).toBeNull();
    expect(h.store.entries).toHaveLength(1);
    h.unmount();
  });

  it('"Keep" answers only the pending offer and leaves the entry running', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 320_000);
    const offer = h.value().idleReturnOffer!;
    await h.act(() => h.value().resolveIdleReturn('other', 'discard'));
    expect(h.value().idleReturnOffer).toEqual(offer);
    await h.act(() => h.value().resolveIdleReturn(offer.id, 'keep'));
    expect(h.value().idleReturnOffer).toBeNull();
    expect(h.value().currentEntry?.id).toBe(offer.entryId);
    h.unmount();
  });

  it('a stop drops a pending offer', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 320_000);
    expect(h.value().idleReturnOffer).not.toBeNull();
    await h.act(() => h.value().stopTracking());
    expect(h.value().idleReturnOffer).toBeNull();
    h.unmount();
  });

  it('an unanswered offer expires after 5 min; the time stays idle', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 320_000);
    const idle = h.tracker.getCurrentEntry()!.idle_time;
    // the person stays active while the offer runs out
    for (let i = 0; i < 100; i += 1) {
      await h.act(async () => h.value().registerActivity());
      await h.advance(3_000);
    }
    expect(h.value().idleReturnOffer).toBeNull();
    expect(h.value().isTracking).toBe(true);
    expect(h.tracker.getCurrentEntry()!.idle_time).toBe(idle);
    h.unmount();
  });

  it('leave, return, leave, return: one offer from the first departure', async () => {
    const h = await awayAndBack({ ...THRESHOLD, prompt_discard_idle: true }, 320_000);
    const first = h.value().idleReturnOffer!;
    await advanceInSteps(h, 60_000);
    expect(h.value().idleReturnOffer).toBeNull();
    await h.act(async () => h.value().registerActivity());
    await h.advance(2_000);
    const second = h.value().idleReturnOffer!;
    expect(second.id).not.toBe(first.id);
    expect(second).toMatchObject({ leftAtMs: first.leftAtMs, baselineIdleSeconds: first.baselineIdleSeconds });
    expect(second.idleSeconds).toBeGreaterThan(first.idleSeconds + 50);
    h.unmount();
  });
});
