// The tree every window builds. The sign-in, profile, onboarding, debug and tracking providers
// wrap AppContent in that order as they arrive.
import { StrictMode } from 'react';
import { currentView, type PlatformKind } from '../platform';
import { buildConfig, type BuildConfig } from '../services/buildConfig';
import { WindowErrorBoundary } from './WindowErrorBoundary';
import { AppContent } from './AppContent';
import { AuthProvider } from '../services/auth/AuthProvider';
import { AuthAccessInputs } from './views/AuthAccessInputs';
import { UserProvider } from '../services/user';

export function Root({ platform, config = buildConfig, view = currentView() }: { platform: PlatformKind; config?: BuildConfig; view?: string }) {
  return (
    <StrictMode>
      <WindowErrorBoundary scope={view} version={config.version}>
        <AuthProvider config={config} view={view}>
          <UserProvider>
            <AuthAccessInputs>
              <AppContent platform={platform} config={config} view={view} />
            </AuthAccessInputs>
          </UserProvider>
        </AuthProvider>
      </WindowErrorBoundary>
    </StrictMode>
  );
}
