// The account's onboarding flag and answers on the hosted profiles row, so a person onboarded on
// one machine is not asked again on another.
import { isSupabaseConfigured, loadSupabase, type AppSupabaseClient } from '../supabaseClient';

export interface HostedOnboarding {
  completed: boolean;
  onboardingData: Record<string, unknown>;
}

export interface HostedOnboardingDeps {
  configured?: boolean;
  client?: () => Promise<AppSupabaseClient>;
  now?: () => number;
}

function nonEmptyObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) && Object.keys(value).length > 0
    ? (value as Record<string, unknown>)
    : {};
}

export async function readHostedOnboarding(
  authUserId: string,
  { configured = isSupabaseConfigured, client = loadSupabase }: HostedOnboardingDeps = {},
): Promise<HostedOnboarding | null> {
  if (!configured) return null;
  try {
    const { data, error } = await (await client())
      .from('profiles')
      .select('onboarding_completed, onboarding_data')
      .eq('auth_user_id', authUserId)
      .maybeSingle();
    if (error) throw error;
    if (!data) return null;
    const row = data as { onboarding_completed?: unknown; onboarding_data?: unknown };
    const onboardingData = nonEmptyObject(row.onboarding_data);
    const hasData = Object.keys(onboardingData).length > 0;
    if (row.onboarding_completed === true && !hasData) {
      console.warn('[CLOUD_PROFILE] Ignoring completed onboarding flag without onboarding_data.');
    }
    return { completed: row.onboarding_completed === true && hasData, onboardingData };
  } catch (error) {
    console.error('[CLOUD_PROFILE] Failed to read onboarding flag:', error);
    return null;
  }
}

export interface HostedOnboardingInput {
  authUserId: string;
  email?: string | null;
  displayName?: string | null;
  onboardingCompleted: boolean;
  onboardingData?: unknown;
}

export async function upsertHostedOnboarding(
  input: HostedOnboardingInput,
  { configured = isSupabaseConfigured, client = loadSupabase, now = Date.now }: HostedOnboardingDeps = {},
): Promise<void> {
  if (!configured) return;
  const data = nonEmptyObject(input.onboardingData);
  try {
    const { error } = await (await client()).from('profiles').upsert(
      {
        auth_user_id: input.authUserId,
        email: input.email ?? null,
        display_name: input.displayName ?? null,
        // Never completed without the answers that prove it.
        onboarding_completed: input.onboardingCompleted && Object.keys(data).length > 0,
        onboarding_data: data,
        updated_at: new Date(now()).toISOString(),
      },
      { onConflict: 'auth_user_id' },
    );
    if (error) throw error;
  } catch (error) {
    console.error('[CLOUD_PROFILE] Upsert failed:', error);
  }
}
