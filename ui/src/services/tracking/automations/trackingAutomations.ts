// The automations of one main window, made once: what the tracking provider's slots call, and the
// drivers the provider's children feed (TrackingAutomationsDriver).

import * as db from '../../localDb';
import { getNotificationManager } from '../../notifications/notificationManager';
import { readLocalSwitch } from '../../localSwitches';
import { createVoiceBridge, voiceAutomations, type VoiceBridge } from '../../voice';
import { systemClock, type TrackingClock } from '../clock';
import type { TrackingAutomations } from '../TimeTrackingProvider';
import { AppSuggestionEngine, type AppSuggestionDeps } from './appSuggestionEngine';
import { AppSuggestionPrefs } from './appSuggestionPrefs';
import { AutoStartDriver, type AutoStartDriverDeps } from './autoStartDriver';
import { createMomentRotation } from './coachTexts';
import { mainWidgetChannel } from '../../widget/widgetChannel';
import type { WidgetPort } from './widgetPort';
import { createReminderKit, type ReminderKit } from '../../reminders/reminderKit';

export interface TrackingAutomationsOptions {
  clock?: TrackingClock;
  widget?: WidgetPort;
  voice?: VoiceBridge;
  autoStart?: Partial<AutoStartDriverDeps>;
  suggestions?: Partial<AppSuggestionDeps>;
  reminders?: ReminderKit;
}

export interface TrackingAutomationsKit {
  slots: TrackingAutomations;
  autoStart: AutoStartDriver;
  suggestions: AppSuggestionEngine;
  voice: VoiceBridge;
  /** The one rule sender, behind the provider's `sendRuleNotification`; the reminder engine sends through it too. */
  reminders: ReminderKit;
  /** Set by the driver from the app content's tracking-surface flag. */
  setSurfaceActive(active: boolean): void;
  /** Stops the timers while no driver feeds them (an unmount, StrictMode's remount). */
  pause(): void;
  dispose(): void;
}

export function createTrackingAutomations(options: TrackingAutomationsOptions = {}): TrackingAutomationsKit {
  const clock = options.clock ?? systemClock;
  const widget = options.widget ?? mainWidgetChannel();
  const voice = options.voice ?? createVoiceBridge();
  const rotation = createMomentRotation();
  let surfaceActive = false;
  const reminders = options.reminders ?? createReminderKit({ clock, widget });

  const autoStart = new AutoStartDriver({
    clock,
    readRules: () => db.getAppRules(),
    readFrontmost: () => db.getActiveAppWindow(),
    surfaceActive: () => surfaceActive,
    widget,
    rotation,
    warn: (...parts) => console.warn(...parts),
    ...options.autoStart,
  });
  const suggestions = new AppSuggestionEngine({
    clock,
    readFrontmostApp: async () => (await db.getActiveAppWindow())?.app_name ?? null,
    readAffinity: (query) => db.getAppProjectAffinity(query),
    widget,
    suggestionsSwitch: () => readLocalSwitch('app-suggestions-enabled'),
    prefsFor: (userId) => new AppSuggestionPrefs(userId),
    ...options.suggestions,
  });

  return {
    slots: {
      ...voiceAutomations(voice),
      onManualStart: () => autoStart.onManualStart(),
      onManualStop: () => autoStart.onManualStop(),
      onSuspendClose: () => autoStart.onSuspendClose(),
      onLocalDataRefresh: () => void autoStart.reloadRules(),
      showNotice: (notice) => void getNotificationManager().showSimple(notice.title, notice.body, notice.type),
      sendRuleNotification: (notification) => reminders.send(notification),
    },
    autoStart,
    suggestions,
    voice,
    reminders,
    setSurfaceActive: (active) => {
      surfaceActive = active;
    },
    pause: () => {
      autoStart.pause();
      suggestions.pause();
    },
    dispose: () => {
      autoStart.dispose();
      suggestions.dispose();
    },
  };
}
