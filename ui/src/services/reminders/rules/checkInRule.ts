// Project check-ins: every interval of productive work the candle asks what was done since the last
// ask. The clock and the ask log survive a reload; the prompts live in this window only.

import { toDateKey } from '../../dateKeys';
import { advanceCheckInClock, checkInClockKey, parseCheckInClock, type CheckInClock } from '../../checkIns/checkInClock';
import {
  addPrompt,
  appendAsk,
  buildCheckInPrompt,
  checkInQuestion,
  dropOldAskLogs,
  orphanOutcome,
  removeAsk,
  resolveCheckInAction,
  setAskOutcome,
  setAskOutcomeByMessage,
  type AskStore,
  type CheckInPrompt,
} from '../../checkIns/checkInPrompts';
import { anyCheckInSuppressed, hasCheckInChoice, readCheckInSuppressMap, resolveCheckInSettings } from '../../checkIns/checkInSettings';
import { coachActions } from '../../coach/buildCoachMoment';
import { widgetDefaultTtlMs, type WidgetReport } from '../../widget/widgetChannel';
import type { ReminderInputs, Rule, RuleHost } from './ruleHost';

export const CHECK_IN_RULE = 'project-checkin';
export const CHECK_IN_NOTE_EVENT = 'candle:checkin-note-request';

export interface CheckInRuleDeps {
  store: AskStore | null;
  /** Window events: the note request goes out here; true when someone took it. */
  dispatchNoteRequest(detail: Record<string, unknown>): boolean;
  randomId(): string | null;
}

export interface CheckInRule extends Rule {
  /** A report for a message this window no longer knows; true when it was a check-in's. */
  onOrphan(report: WidgetReport): boolean;
  prompts(): readonly CheckInPrompt[];
}

export const userIdOf = (profile: ReminderInputs['profile']) => (profile ? profile.auth_user_id || profile.id : null);

function settingsFor(i: ReminderInputs, store: AskStore | null) {
  const profile = i.profile;
  if (!profile) return resolveCheckInSettings(null, { legacyOptOut: false, choiceMirror: false, defaultOn: true });
  return resolveCheckInSettings(profile, {
    legacyOptOut: anyCheckInSuppressed(readCheckInSuppressMap(store), i.projectIds),
    choiceMirror: hasCheckInChoice(profile.id, store),
    defaultOn: true,
  });
}

export function checkInRule(host: RuleHost, deps: CheckInRuleDeps): CheckInRule {
  let userId: string | null = null;
  let clock: CheckInClock | null = null;
  let lastWork: number | null = null;
  let prompts: CheckInPrompt[] = [];
  let wasEnabled = false;

  const loadClock = (id: string) => {
    try {
      return parseCheckInClock(deps.store?.getItem(checkInClockKey(id)) ?? null);
    } catch {
      return null;
    }
  };
  const saveClock = (id: string, next: CheckInClock) => {
    try {
      deps.store?.setItem(checkInClockKey(id), JSON.stringify(next));
    } catch {
      // A clock that cannot be stored starts fresh next time.
    }
  };

  const forget = (checkinId: string) => {
    prompts = prompts.filter((p) => p.checkinId !== checkinId);
  };

  const answer = (checkinId: string, actionId: string) => {
    const now = host.clock.now();
    const verdict = resolveCheckInAction(actionId, checkinId, prompts, now);
    if (verdict.kind === 'not-check-in') {
      host.coachAction(actionId, coachActions.checkIn.map((a) => a.id));
      return;
    }
    if (verdict.kind === 'ignored') {
      host.record(CHECK_IN_RULE, `ignored-${verdict.reason}`, 'skipped');
      return;
    }
    const prompt = verdict.prompt;
    if (verdict.requestNote) {
      const taken = deps.dispatchNoteRequest({
        checkinId: prompt.checkinId,
        projectId: prompt.projectId,
        timeEntryId: prompt.timeEntryId,
        notedAt: prompt.promptedAtIso,
        dateLocal: prompt.dateLocal,
      });
      if (!taken) host.record(CHECK_IN_RULE, 'failed-note-route', 'failure');
    }
    prompt.answered = true;
    if (userId) setAskOutcome(userId, prompt.dateLocal, prompt.checkinId, verdict.outcome, deps.store);
  };

  const expire = (checkinId: string) => {
    const prompt = prompts.find((p) => p.checkinId === checkinId);
    if (!prompt || prompt.answered) return;
    prompt.answered = true;
    if (userId) setAskOutcome(userId, prompt.dateLocal, prompt.checkinId, 'missed', deps.store);
  };

  const ask = (i: ReminderInputs, user: string, sinceMs: number, dueAtWorkSeconds: number, intervalMinutes: number) => {
    const now = host.clock.now();
    const day = toDateKey(new Date(now));
    const messageId = deps.randomId() ?? `${day}:${Math.round(dueAtWorkSeconds)}:${now}`;
    const entryId = i.entryId;
    const prompt = buildCheckInPrompt({
      nowMs: now,
      sinceMs,
      dueAtWorkSeconds,
      intervalMinutes,
      timeEntryId: entryId,
      projectId: i.activeProject?.id ?? null,
      widgetMessageId: messageId,
    });
    prompts = addPrompt(prompts, prompt, now);
    const since = Math.min(sinceMs, now);
    appendAsk(user, prompt.dateLocal, { id: prompt.checkinId, askedAtMs: now, sinceMs: since, outcome: 'asked', expiresAtMs: prompt.expiresAtMs, messageId }, deps.store);
    dropOldAskLogs(user, now, deps.store);
    const question = checkInQuestion(since, i.profile?.time_format);
    const sent = host.send({
      ruleId: CHECK_IN_RULE,
      // The desktop fallback offers Note, which the system does not show; kept as the widget's twin.
      template: {
        title: question,
        message: 'A few words become a note on your Calendar.',
        type: 'info',
        sound: false,
        actions: [
          { id: 'checkin-skip', label: 'Skip' },
          { id: 'checkin-note', label: 'Note' },
        ],
      },
      enabled: true,
      throttleKey: `${CHECK_IN_RULE}:${prompt.checkinId}`,
      throttleIntervalMs: 60_000,
      urgency: 'ambient',
      surfacePolicy: 'widget-first',
      widget: {
        id: messageId,
        priority: 'check-in',
        text: question,
        actions: [...coachActions.checkIn],
        ttlMs: widgetDefaultTtlMs['check-in'],
        checkIn: { sinceMs: since, entryId: prompt.timeEntryId, projectId: prompt.projectId },
        onAction: (actionId) => answer(prompt.checkinId, actionId),
        onExpire: () => expire(prompt.checkinId),
      },
    });
    const undo = () => {
      forget(prompt.checkinId);
      removeAsk(user, prompt.dateLocal, prompt.checkinId, deps.store);
    };
    sent.then((shown) => (shown ? undefined : undo()), undo);
  };

  return {
    prompts: () => prompts,
    update() {
      const i = host.inputs();
      const settings = settingsFor(i, deps.store);
      if (wasEnabled && !settings.enabled) {
        for (const p of prompts) if (!p.answered && p.widgetMessageId) host.cancelWidget(p.widgetMessageId);
      }
      wasEnabled = settings.enabled;
      const user = userIdOf(i.profile);
      if (!user || !i.isTracking || !settings.enabled || i.onBreak || i.activityStatus !== 'active') return;
      if (i.activeProject && readCheckInSuppressMap(deps.store)[i.activeProject.id] === true) return;
      if (user !== userId) {
        userId = user;
        clock = loadClock(user);
        lastWork = null;
      }
      const now = host.clock.now();
      const { next, fire } = advanceCheckInClock(clock, {
        dateKey: i.totalsDay ?? toDateKey(new Date(now)),
        intervalSeconds: settings.intervalMinutes * 60,
        nowMs: now,
        workSeconds: i.productiveSeconds,
        sessionStartMs: i.entryStartMs,
        lastWorkSeconds: lastWork,
      });
      lastWork = i.productiveSeconds;
      if (!clock || JSON.stringify(next) !== JSON.stringify(clock)) saveClock(user, next);
      clock = next;
      if (fire) ask(i, user, fire.sinceMs, fire.dueAtWorkSeconds, settings.intervalMinutes);
    },
    onOrphan(report) {
      const outcome = orphanOutcome(report);
      const user = userIdOf(host.inputs().profile);
      if (!outcome || !user) return false;
      return setAskOutcomeByMessage(user, report.messageId, outcome, host.clock.now(), deps.store);
    },
  };
}
