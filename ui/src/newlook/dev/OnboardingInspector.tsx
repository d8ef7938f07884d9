// The "Onboarding" tab: the saved onboarding progress and answers of this profile, and a reset of
// them. The reset queues no delete: the account's hosted answers stay, and only the profile's
// cleared marks are pushed with the next sync.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../platform';
import { loadOnboardingProgress, resetOnboardingProgress, type OnboardingProgressState } from '../../services/onboarding/onboardingPersistence';

export const RESET_QUESTION = 'Reset local onboarding progress and saved onboarding answers?';
export const RESET_NOTICE = 'Reset. Relaunch Zendaro to start the onboarding again.';
export const LOAD_ERROR = 'Unable to load onboarding progress.';
export const RESET_ERROR = 'Unable to reset onboarding progress.';

function answeredAtText(value: string | undefined): string {
  const ms = value ? Date.parse(value) : NaN;
  return Number.isFinite(ms) ? new Date(ms).toLocaleString() : '';
}

export function OnboardingInspector({ confirm = (text: string) => window.confirm(text) }: { confirm?: (text: string) => boolean }) {
  const [progress, setProgress] = useState<OnboardingProgressState | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const reload = useCallback(async (): Promise<boolean> => {
    setBusy(true);
    setError(null);
    try {
      const loaded = await loadOnboardingProgress();
      if (live.current) setProgress(loaded);
      return true;
    } catch (failure) {
      console.error('[DEBUG_PAGE] Failed to load onboarding progress', errorText(failure));
      if (live.current) setError(LOAD_ERROR);
      return false;
    } finally {
      if (live.current) setBusy(false);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const reset = async () => {
    if (!confirm(RESET_QUESTION)) return;
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      await resetOnboardingProgress();
    } catch (failure) {
      console.error('[DEBUG_PAGE] Failed to reset onboarding progress', errorText(failure));
      if (live.current) {
        setError(RESET_ERROR);
        setBusy(false);
      }
      return;
    }
    await reload();
    if (live.current) setNotice(RESET_NOTICE);
  };

  const responses = progress?.responses ?? [];
  return (
    <div className="dev-onboarding">
      <header className="dev-card__head">
        <div>
          <h2>Onboarding</h2>
          <p>Inspect the saved progress and answers, or reset them. The journey runs in the main window.</p>
        </div>
        <div className="dev-actions">
          <button type="button" className="dev-button" disabled={busy} onClick={() => void reload()}>
            Reload
          </button>
          <button type="button" className="dev-button is-danger" disabled={busy} onClick={() => void reset()}>
            Reset Onboarding
          </button>
        </div>
      </header>
      {error && <p className="dev-error" role="alert">{error}</p>}
      {notice && <p className="dev-notice" role="status">{notice}</p>}
      <dl className="dev-stats" aria-label="Onboarding saved state">
        <div>
          <dt>Status</dt>
          <dd>{progress?.completed ? 'Complete' : 'In progress'}</dd>
        </div>
        <div>
          <dt>Saved screen</dt>
          <dd>{progress?.current_screen || 'None'}</dd>
        </div>
        <div>
          <dt>Answers</dt>
          <dd>{responses.length}</dd>
        </div>
      </dl>
      <section className="dev-card" aria-label="Saved JSON answers">
        <h3>Saved JSON answers</h3>
        {responses.length === 0 ? (
          <p className="dev-empty">No saved onboarding answers yet.</p>
        ) : (
          responses.map((response) => (
            <details key={response.question_key} className="dev-answer">
              <summary>
                <span>{response.question_key}</span>
                <time>{answeredAtText(response.answered_at)}</time>
              </summary>
              <pre>{JSON.stringify(response.response_value, null, 2)}</pre>
            </details>
          ))
        )}
      </section>
    </div>
  );
}
