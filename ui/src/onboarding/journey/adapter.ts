// Between the journey controller and the stores: what is read at load, what each move writes, the
// practice record, and the finish plan. Every collaborator is handed in; an owner check follows
// every await, so a sign-out or a switch of account or profile stops the journey before it writes
// for the wrong one.
import type { PlatformKind } from '../../platform/platformKind';
import type { OnboardingProgressState } from '../../services/onboarding/onboardingPersistence';
import { applyLegacyAnswers, legacyAnswersFor, legacyToJourneyAnswers } from '../legacy/journeyLegacy';
import type { LegacyOnboardingData } from '../legacy/legacyData';
import type { LegacyUpdates } from '../legacy/legacyStore';
import { MAX_PRACTICE_SECONDS, type JourneyAnswers } from '../model/answers';
import {
  isReadableSnapshot,
  JOURNEY_SNAPSHOT_KEY,
  PRACTICE_RECORD_KEY,
  readJourneySnapshot,
  type JourneySnapshot,
  type SnapshotContext,
} from '../model/snapshot';
import { firstShownStep, type StepId } from '../model/steps';
import { guessFirstName, type AccountFacts } from './accountFacts';
import { readPracticeRecord } from './practiceRecord';
import {
  completionSummary,
  journeyFinishPlan,
  journeyStepEffects,
  type CompletionSummary,
  type FinishContext,
  type ProjectFields,
} from './stepEffects';

export type SaveKind = 'continue' | 'skip' | 'back' | 'jump' | 'stay';

export interface JourneyAdapterDeps {
  platform: PlatformKind;
  assertOwner: () => unknown;
  whenProfileReady: () => Promise<void>;
  account: () => AccountFacts;
  currency: () => string;
  legacyData: () => LegacyOnboardingData;
  legacy: LegacyUpdates;
  loadProgress: () => Promise<OnboardingProgressState | null>;
  saveResponse: (key: string, value: unknown) => Promise<void>;
  savePrivacyConsent: (version: string, textHash: string) => Promise<void>;
  /** Saves "onboarding-v3" as the progress screen. */
  saveProgress: () => Promise<void>;
  updateProfile: (updates: Record<string, unknown>) => Promise<unknown>;
  setDailyGoalHours: (hours: number) => unknown;
  ensureProject: (fields: ProjectFields, preferredId: string | null) => Promise<string>;
  activeEntry: () => Promise<{ id: string } | null>;
  finishedEntrySeconds: (entryId: string) => Promise<number | null>;
  stopPractice: () => Promise<void> | void;
  markProfileComplete: () => Promise<unknown>;
  markProgressComplete: () => Promise<void>;
  onComplete: (summary: CompletionSummary) => void;
}

export interface PracticeState {
  ownedEntry: string | null;
  seconds: number;
}

export interface JourneyAdapter {
  projectId: () => string | null;
  practice: () => PracticeState;
  savePractice: (entryId: string | null, seconds: number) => Promise<void>;
  load: () => Promise<JourneySnapshot>;
  save: (snapshot: JourneySnapshot, move: { kind: SaveKind; from: StepId }) => Promise<void>;
  finish: (answers: JourneyAnswers, step: StepId) => Promise<void>;
}

export function createJourneyAdapter(deps: JourneyAdapterDeps): JourneyAdapter {
  let projectId: string | null = null;
  let practice: PracticeState = { ownedEntry: null, seconds: 0 };
  // Up once the profile is about to be marked complete: saves after it would undo the finish.
  let completing = false;
  const owner = async () => {
    await deps.assertOwner();
  };

  const persist = async (snapshot: JourneySnapshot) => {
    const answers = projectId !== null ? { ...snapshot.answers, projectId } : snapshot.answers;
    await owner();
    await deps.saveResponse(JOURNEY_SNAPSHOT_KEY, { ...snapshot, answers });
    await owner();
    await deps.saveProgress();
    await owner();
  };

  const ensure = async (fields: ProjectFields, answers: JourneyAnswers) => {
    projectId = await deps.ensureProject(fields, projectId ?? answers.projectId);
    return projectId;
  };

  const finishContext = (): FinishContext => {
    const account = deps.account();
    return { platform: deps.platform, displayName: account.displayName, email: account.email };
  };

  return {
    projectId: () => projectId,
    practice: () => ({ ...practice }),

    async savePractice(entryId, seconds) {
      await owner();
      await deps.saveResponse(PRACTICE_RECORD_KEY, { entryId, seconds });
      await owner();
      practice = { ownedEntry: entryId, seconds };
    },

    async load() {
      await deps.whenProfileReady();
      await owner();
      const progress = await deps.loadProgress();
      await owner();
      const responses = Array.isArray(progress?.responses) ? progress.responses : [];
      const account = deps.account();
      const legacy = deps.legacyData();
      const context: SnapshotContext = {
        firstName: guessFirstName({ account, legacyName: legacy.personalProfile?.name ?? null }),
        currency: deps.currency(),
        platform: deps.platform,
        email: account.email ?? null,
      };
      const saved = responses.find((response) => response.question_key === JOURNEY_SNAPSHOT_KEY)?.response_value;
      let snapshot: JourneySnapshot;
      if (isReadableSnapshot(saved)) {
        snapshot = readJourneySnapshot(saved, context);
      } else {
        const answers = legacyToJourneyAnswers(legacy, context);
        snapshot = readJourneySnapshot({ version: 4, step: firstShownStep(answers, deps.platform), answers }, context);
      }
      projectId = snapshot.answers.projectId;

      const record = readPracticeRecord(
        responses.find((response) => response.question_key === PRACTICE_RECORD_KEY)?.response_value,
      );
      let owned: string | null = null;
      let seconds = record.seconds;
      if (record.entryId !== null) {
        try {
          const running = await deps.activeEntry();
          if (running?.id === record.entryId) owned = record.entryId;
        } catch (error) {
          console.warn("[onboarding] couldn't look up the running entry; the practice is not re-owned", error);
        }
        await owner();
        if (owned === null) {
          try {
            const finished = await deps.finishedEntrySeconds(record.entryId);
            if (typeof finished === 'number' && Number.isFinite(finished) && finished > 0) {
              seconds = Math.min(MAX_PRACTICE_SECONDS, seconds + Math.round(finished));
            }
          } catch (error) {
            console.warn("[onboarding] couldn't read the finished practice entry; its seconds are not carried", error);
          }
          await owner();
        }
      }
      practice = { ownedEntry: owned, seconds };

      const answers = snapshot.answers;
      const lit = answers.lesson.lit || record.entryId !== null || seconds > 0;
      return {
        ...snapshot,
        answers: {
          ...answers,
          practiceSeconds: Math.max(answers.practiceSeconds, seconds),
          lesson: { ...answers.lesson, lit },
        },
      };
    },

    async save(snapshot, { kind, from }) {
      if (completing) return;
      await owner();
      if (kind === 'continue') {
        for (const effect of journeyStepEffects(from, snapshot.answers)) {
          if (effect.kind === 'consent') await deps.savePrivacyConsent(effect.version, effect.hash);
          else if (effect.kind === 'profile') await deps.updateProfile(effect.updates);
          else if (effect.kind === 'daily-goal') await deps.setDailyGoalHours(effect.hours);
          else await ensure(effect.fields, snapshot.answers);
          await owner();
        }
        const profile = deps.legacyData().personalProfile;
        await applyLegacyAnswers(legacyAnswersFor(from, snapshot.answers, profile), deps.legacy, deps.assertOwner);
      }
      await persist(snapshot);
    },

    async finish(answers, step) {
      await owner();
      const context = finishContext();
      const plan = journeyFinishPlan(answers, context);
      let final = answers;
      let marked = false;
      try {
        for (const kind of plan.kinds) {
          switch (kind) {
            case 'stop-practice':
              await deps.stopPractice();
              break;
            case 'project':
              final = { ...final, projectId: await ensure(plan.project, final) };
              break;
            case 'consent':
              await deps.savePrivacyConsent(plan.consent.version, plan.consent.hash);
              break;
            case 'profile':
              await deps.updateProfile(plan.profile);
              break;
            case 'save':
              await persist({ version: 4, step, answers: final });
              break;
            case 'mark-profile':
              completing = true;
              await deps.markProfileComplete();
              break;
            case 'mark-progress':
              await deps.markProgressComplete();
              marked = true;
              break;
            case 'daily-goal':
              await deps.setDailyGoalHours(plan.dailyGoalHours);
              break;
            case 'complete':
              deps.onComplete(completionSummary(final, context));
              break;
          }
          await owner();
        }
      } catch (error) {
        // Before the progress is marked, the journey is still open: later saves must write again.
        if (!marked) completing = false;
        throw error;
      }
    },
  };
}
