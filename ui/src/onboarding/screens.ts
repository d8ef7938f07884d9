// The onboarding screen ids the shell knows, with the labels the debug overlay lists, and how an
// older or archived id is read as a current one.

export const onboardingScreens = [
  { id: 'onboarding-v3', label: '0.3 - V3.3 guided setup' },
  { id: 'hook-0-0', label: '0.0 - Welcome (account fork)' },
  { id: 'cloud-account-0-1', label: '0.1 - Cloud Account Creation' },
  { id: 'authentication-0-0', label: '0.2 - Returning Sign In' },
  { id: 'profile-2-1', label: '2.1 - Personal Profile' },
  { id: 'account-type-2-1a', label: '2.1a - Account Type' },
  { id: 'team-setup-2-1b', label: '2.1b - Team Setup' },
  { id: 'tracking-exp-2-2', label: '2.2 - Time Tracking Experience' },
  { id: 'work-hours-3-1', label: '3.1 - Daily Work Hours (archived)' },
  { id: 'meeting-time-3-2', label: '3.2 - Meeting Time (archived)' },
  { id: 'energy-peaks-3-3', label: '3.3 - Energy Peaks' },
  { id: 'work-desc-4-1', label: '4.1 - Work Description (archived)' },
  { id: 'struggle-4-2', label: '4.2 - Biggest Struggle' },
  { id: 'distraction-4-3', label: '4.3 - Distraction Frequency (archived)' },
  { id: 'work-location-4-4', label: '4.4 - Work Location' },
  { id: 'motivators-5-1', label: '5.1 - Work Motivators' },
  { id: 'completion-5-2', label: '5.2 - Task Completion Rate (archived)' },
  { id: 'salary-6-1', label: '6.1 - Salary Input (Optional)' },
  { id: 'loading-7-0', label: '7.0 - Loading Analysis (archived)' },
  { id: 'insights-7-0a', label: '7.0a - Positive Insights (archived)' },
  { id: 'transition-7-0b', label: '7.0b - Transition (archived)' },
  { id: 'reality-bomb-8-1', label: '8.1 - Reality Bomb 1' },
  { id: 'reality-bomb-8-2', label: '8.2 - Reality Bomb 2' },
  { id: 'reality-bomb-8-3', label: '8.3 - Reality Bomb 3 (archived)' },
  { id: 'reality-truth-9-1', label: '9.1 - Reality Truths (archived)' },
  { id: 'fix-intro-10-0', label: '10.0 - Fix Introduction (archived)' },
  { id: 'areas-explore-10-1', label: '10.1 - Areas to Explore (archived)' },
  { id: 'seven-day-plan-10-2', label: '10.2 - 7-Day Plan (archived)' },
  { id: 'project-11-2', label: '11.2 - Create Project' },
  { id: 'schedule-11-3', label: '11.3 - Work Schedule' },
  { id: 'privacy-11-4', label: '11.4 - Privacy Notice' },
  { id: 'permissions-11-5', label: '11.5 - Permissions' },
  { id: 'tracking', label: '📊 Tracking Popup' },
] as const;

export type OnboardingScreenId = (typeof onboardingScreens)[number]['id'];

/** The screens that show the sign-in screens rather than the journey. */
export const ACCOUNT_SCREENS: readonly OnboardingScreenId[] = ['hook-0-0', 'cloud-account-0-1', 'authentication-0-0'];

const ALIASES: Readonly<Record<string, string>> = {
  'hook-1-0': 'hook-0-0',
  'hook1-1-0': 'hook-0-0',
  'account-0-1': 'cloud-account-0-1',
  'cloud-creation-0-1': 'cloud-account-0-1',
  'cloud-account-creation-0-1': 'cloud-account-0-1',
  'reality-truth-9-2': 'reality-truth-9-1',
  'reality-truth-9-3': 'reality-truth-9-1',
  'notifications-11-1': 'project-11-2',
};

const ARCHIVE_REPLACEMENTS: Readonly<Record<string, OnboardingScreenId>> = {
  'work-hours-3-1': 'energy-peaks-3-3',
  'meeting-time-3-2': 'energy-peaks-3-3',
  'work-desc-4-1': 'struggle-4-2',
  'distraction-4-3': 'work-location-4-4',
  'completion-5-2': 'schedule-11-3',
  'loading-7-0': 'reality-bomb-8-1',
  'insights-7-0a': 'reality-bomb-8-1',
  'transition-7-0b': 'reality-bomb-8-1',
  'reality-bomb-8-3': 'project-11-2',
  'reality-truth-9-1': 'project-11-2',
  'fix-intro-10-0': 'project-11-2',
  'areas-explore-10-1': 'project-11-2',
  'seven-day-plan-10-2': 'project-11-2',
};

const KNOWN: ReadonlySet<string> = new Set(onboardingScreens.map((screen) => screen.id));
const own = (map: Readonly<Record<string, string>>, key: string) => Object.prototype.hasOwnProperty.call(map, key);

/** The current catalogue id an id stands for, or null when it names no known screen. */
export function normalizeOnboardingScreen(id: unknown): OnboardingScreenId | null {
  if (typeof id !== 'string') return null;
  const aliased = own(ALIASES, id) ? ALIASES[id] : id;
  if (!KNOWN.has(aliased)) return null;
  return own(ARCHIVE_REPLACEMENTS, aliased) ? ARCHIVE_REPLACEMENTS[aliased] : (aliased as OnboardingScreenId);
}
