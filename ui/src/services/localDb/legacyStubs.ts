// Kept for callers of the older layer.

export async function getTodaySummary(): Promise<null> {
  console.info('[LOCAL_DB] getTodaySummary stub (returns null)');
  return null;
}

export async function updateTodaySummary(): Promise<void> {
  console.info('[LOCAL_DB] updateTodaySummary stub');
}

export async function saveOnboardingComplete(): Promise<void> {
  console.info('[LOCAL_DB] saveOnboardingComplete stub');
}

/** Profiles are written through the profile commands. */
export async function saveUserProfile(): Promise<void> {
  console.info('[LOCAL_DB] saveUserProfile stub (local only)');
}
