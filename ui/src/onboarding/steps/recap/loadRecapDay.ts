// Reads today for the recap: the practice is stopped first, then the day's entries, the app rows
// around it and the icons folder, checked against the journey's owner before and after.
import type { AppEntry, TimeEntry } from '../../../services/localDb';
import { addDaysToKey, todayKey } from '../../../services/dateKeys';
import { buildSessionRecords } from '../../../services/timeline/sessionAdapter';
import type { UserProfile } from '../../../services/user';
import type { OnboardingDay, OnboardingDayProfile } from '../../../onboardingTimeline/timelineBridge';

export const STOP_FAILED_LOG = "[ONBOARDING] Couldn't stop the practice for the recap:";

export interface RecapDayDeps {
  stopPractice: () => Promise<void> | void;
  assertOwner: () => void;
  getTimeEntriesRange: (startDate: string, endDate: string) => Promise<TimeEntry[]>;
  getAppEntriesRange: (query: { startDate: string; endDate: string }) => Promise<AppEntry[]>;
  getAppIconsDir: () => Promise<string | null>;
  projects: () => readonly { id: string; name?: string | null }[];
  profile: () => UserProfile | null;
  /** The host's file address of an empty path; null outside the host. */
  assetPrefix: () => string | null;
  now?: () => number;
}

const text = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);

export function recapProfile(user: UserProfile | null): OnboardingDayProfile {
  const goal = user?.daily_goal_hours;
  return {
    work_schedule: user?.work_schedule ?? null,
    time_format: text(user?.time_format, ''),
    daily_goal_hours: typeof goal === 'number' && Number.isFinite(goal) ? goal : 8,
    currency: text(user?.currency, 'USD'),
    display_name: text(user?.display_name, ''),
    email: typeof user?.email === 'string' ? user.email : null,
    first_day_of_week: text(user?.first_day_of_week, 'monday'),
  };
}

export async function loadRecapDay(deps: RecapDayDeps): Promise<OnboardingDay> {
  try {
    await deps.stopPractice();
  } catch (error) {
    console.error(STOP_FAILED_LOG, error);
  }
  deps.assertOwner();
  const nowMs = (deps.now ?? Date.now)();
  const today = todayKey(nowMs);
  const [entries, rows, iconsDir] = await Promise.all([
    deps.getTimeEntriesRange(today, today),
    deps.getAppEntriesRange({ startDate: addDaysToKey(today, -1), endDate: addDaysToKey(today, 1) }),
    deps.getAppIconsDir(),
  ]);
  deps.assertOwner();
  const projects = [...deps.projects()];
  const names = new Map(projects.map((project) => [project.id, project.name ?? '']));
  const records = buildSessionRecords(entries, rows, { nowMs, projectName: (id) => names.get(id) ?? '' }).filter(
    (record) => record.date === today,
  );
  let assetPrefix: string | null = null;
  try {
    assetPrefix = deps.assetPrefix();
  } catch {
    assetPrefix = null;
  }
  return { today, records, rows, projects, profile: recapProfile(deps.profile()), iconsDir, assetPrefix };
}
