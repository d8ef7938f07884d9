// The tree every window builds. The sign-in, profile, onboarding, debug and tracking providers
// wrap AppContent in that order as they arrive.
import { StrictMode, useCallback, useMemo, useState, type ReactNode } from 'react';
import { currentView, isDesktopHost, type PlatformKind } from '../platform';
import { buildConfig, type BuildConfig } from '../services/buildConfig';
import { WindowErrorBoundary } from './WindowErrorBoundary';
import { AppContent } from './AppContent';
import { AuthProvider, useAuth } from '../services/auth/AuthProvider';
import { AuthAccessInputs } from './views/AuthAccessInputs';
import { UserProvider, useUser } from '../services/user';
import { OnboardingDataProvider } from '../onboarding/legacy/OnboardingDataProvider';
import { DebugProvider, type CandleOffsetsProfile } from '../services/debug/DebugProvider';
import { TimeTrackingProvider, type TrackingProfile } from '../services/tracking/TimeTrackingProvider';
import type { AutomationsProfile } from '../services/tracking/automations/TrackingAutomationsDriver';
import { DeferredAutomationsDriver, deferTrackingAutomations } from './tracking/deferredAutomations';
import { TrackingSurfaceReport } from '../trackingPopup/trackingSurfaceReport';

/** Debug outside tracking: the tracking context reads the timer speed and the focus summary from it. */
function TrackingProviders({ view, children }: { view: string; children: ReactNode }) {
  const { currentUser, updateUserData } = useUser();
  const auth = useAuth();
  const profileId = currentUser?.id ?? null;
  // One kit per main window for its life, loaded after the first paint; the driver pauses it while unmounted.
  const mainWindow = view === 'main';
  const kit = useMemo(() => (mainWindow ? deferTrackingAutomations() : null), [mainWindow]);
  const [surfaceShown, setSurfaceShown] = useState(false);
  const saveCandleOffsets = useCallback(
    async (changes: Required<CandleOffsetsProfile>) => {
      if (profileId) await updateUserData(profileId, changes);
    },
    [profileId, updateUserData],
  );
  const saveTrackingFields = useCallback(
    (id: string, changes: Partial<TrackingProfile>) => updateUserData(id, changes),
    [updateUserData],
  );
  // The profile record is the native JSON; the tracking context reads its fields defensively.
  const profile = currentUser as (TrackingProfile & CandleOffsetsProfile) | null;
  return (
    <DebugProvider profile={profile} updateProfile={saveCandleOffsets}>
      <TimeTrackingProvider
        view={view}
        profile={profile}
        updateProfile={saveTrackingFields}
        automations={kit?.slots}
      >
        <TrackingSurfaceReport value={setSurfaceShown}>
          {kit && (
            <DeferredAutomationsDriver
              deferred={kit}
              signedIn={!!auth.user}
              profile={currentUser as AutomationsProfile | null}
              surfaceActive={surfaceShown}
              inDesktopShell={isDesktopHost()}
            />
          )}
          {children}
        </TrackingSurfaceReport>
      </TimeTrackingProvider>
    </DebugProvider>
  );
}

export function Root({ platform, config = buildConfig, view = currentView() }: { platform: PlatformKind; config?: BuildConfig; view?: string }) {
  return (
    <StrictMode>
      <WindowErrorBoundary scope={view} version={config.version}>
        <AuthProvider config={config} view={view}>
          <UserProvider>
            <AuthAccessInputs>
              <OnboardingDataProvider>
                <TrackingProviders view={view}>
                  <AppContent platform={platform} config={config} view={view} />
                </TrackingProviders>
              </OnboardingDataProvider>
            </AuthAccessInputs>
          </UserProvider>
        </AuthProvider>
      </WindowErrorBoundary>
    </StrictMode>
  );
}
