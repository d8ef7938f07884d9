import { describe, expect, it, vi } from 'vitest';
import { ManualClock } from '../../../test/manualClock';
import { AppSuggestionEngine, type SuggestionContext } from './appSuggestionEngine';
import { AppSuggestionPrefs, type PrefsStorage } from './appSuggestionPrefs';
import type { AppProjectAffinity } from './suggestionVerdict';
import { notShownWidget, type WidgetHandlers, type WidgetMessage, type WidgetPort } from './widgetPort';

const projects = [
  { id: 'cur', name: 'Client site', status: 'active' },
  { id: 'design', name: 'Design system', status: 'active' },
];
const history: AppProjectAffinity = { appSecondsByProject: [{ projectId: 'design', seconds: 9_000 }], currentProjectSeconds: 20_000 };

function setup(options: { shown?: boolean; affinity?: AppProjectAffinity | null; switchValue?: string; widget?: WidgetPort } = {}) {
  const clock = new ManualClock(new Date(2026, 11, 16, 10, 0, 0).getTime());
  const items = new Map<string, string>();
  const storage: PrefsStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) };
  const sent: Array<{ message: WidgetMessage; handlers?: WidgetHandlers }> = [];
  const cancelled: string[] = [];
  const widget: WidgetPort = options.widget ?? {
    deliver: async (message, handlers) => {
      sent.push({ message, handlers });
      return { delivered: options.shown !== false, ack: null, id: message.id ?? '' };
    },
    cancel: (id) => void cancelled.push(id),
  };
  const readAffinity = vi.fn(async () => (options.affinity === undefined ? history : options.affinity));
  const engine = new AppSuggestionEngine({
    clock,
    readFrontmostApp: async () => 'figma',
    readAffinity,
    widget,
    suggestionsSwitch: () => options.switchValue ?? '1',
    prefsFor: (userId) => new AppSuggestionPrefs(userId, storage, () => clock.now()),
  });
  let context: SuggestionContext = {
    enabled: true,
    isTracking: true,
    userId: 'u1',
    activityStatus: 'active',
    currentEntryId: 'e1',
    currentEntryProjectId: 'cur',
    activeProjectId: 'cur',
    projects,
    profile: null,
  };
  const switched: string[] = [];
  const actions = {
    isTrackingMutationInFlight: () => false,
    setActiveProject: async (project: { id: string }) => {
      switched.push(project.id);
      context = { ...context, activeProjectId: project.id, currentEntryProjectId: project.id, currentEntryId: 'e2' };
      engine.update(context, actions);
    },
  };
  engine.update(context, actions);
  return { clock, engine, sent, cancelled, items, switched, readAffinity, set: (patch: Partial<SuggestionContext>) => engine.update((context = { ...context, ...patch }), actions) };
}

describe('AppSuggestionEngine', () => {
  it('after 3 min in an app that means another project, offers the switch; "Switch" moves the session', async () => {
    const t = setup();
    await t.clock.advance(175_000);
    expect(t.sent).toEqual([]);
    await t.clock.advance(10_000);
    expect(t.sent).toHaveLength(1);
    const { message, handlers } = t.sent[0];
    expect(message).toMatchObject({
      priority: 'app-suggest',
      moment: 'app-suggest',
      ttlMs: 45_000,
      text: 'Figma usually means Design system. Switch?',
      actions: [
        { id: 'suggest-switch', label: 'Switch', tone: 'primary' },
        { id: 'suggest-not-now', label: 'Not now' },
        { id: 'suggest-mute', label: 'Mute' },
      ],
    });
    expect(t.items.get('zendaro:app-suggest:u1:last-shown')).toBe(String(t.clock.now()));
    handlers?.onAction?.('suggest-switch');
    await t.clock.advance(0);
    expect(t.switched).toEqual(['design']);
    expect(t.engine.pendingSuggestion).toBeNull();
  });

  it('"Not now" snoozes the pair and "Mute" the app', async () => {
    const a = setup();
    await a.clock.advance(185_000);
    a.sent[0].handlers?.onAction?.('suggest-not-now');
    expect(Object.keys(JSON.parse(a.items.get('zendaro:app-suggest:u1:snoozes')!))).toEqual(['Figma::design']);
    const b = setup();
    await b.clock.advance(185_000);
    b.sent[0].handlers?.onAction?.('suggest-mute');
    expect(JSON.parse(b.items.get('zendaro:app-suggest:u1:muted')!)).toEqual(['Figma']);
  });

  it('a card the widget did not show leaves no trace, so the next sample may try again', async () => {
    const t = setup({ shown: false });
    await t.clock.advance(185_000);
    expect(t.engine.pendingSuggestion).toBeNull();
    expect(t.items.has('zendaro:app-suggest:u1:last-shown')).toBe(false);
    await t.clock.advance(15_000);
    expect(t.sent).toHaveLength(2);
    // the affinity answer is reused within its 10 minutes
    expect(t.readAffinity).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no history to read', { affinity: null }],
    ['suggestions switched off', { switchValue: '0' }],
    ['the widget channel not there yet', { widget: notShownWidget }],
  ])('stays silent with %s', async (_label, options) => {
    const t = setup(options);
    await t.clock.advance(400_000);
    expect(t.sent).toEqual([]);
    expect(t.engine.pendingSuggestion).toBeNull();
  });

  it('a pending card is withdrawn when the project changes or tracking stops', async () => {
    const t = setup();
    await t.clock.advance(185_000);
    const id = t.sent[0].message.id!;
    t.set({ activeProjectId: 'other' });
    expect(t.cancelled).toEqual([id]);
    t.set({ isTracking: false });
    expect(t.clock.pendingTimers()).toBe(0);
  });

  it('going away ends the dwell', async () => {
    const t = setup();
    await t.clock.advance(120_000);
    t.set({ activityStatus: 'away' });
    await t.clock.advance(15_000);
    t.set({ activityStatus: 'active' });
    await t.clock.advance(120_000);
    expect(t.sent).toEqual([]);
    await t.clock.advance(75_000);
    expect(t.sent).toHaveLength(1);
  });
});
