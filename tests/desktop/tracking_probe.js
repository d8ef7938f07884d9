// The hidden-tracking case's page: once the signed-in profile has loaded it finishes onboarding,
// saves this build's consent, turns app tracking on and loads the page again, so the main window
// opens on the tracking screen with the global shortcut registered; then it reports the shortcut's
// status.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke, listen } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const CONSENT_VERSION = '2026-10-01-v4';
  let registered = false;
  const note = (status) => {
    if (registered || !status || !status.registered) return;
    registered = true;
    log('shortcut registered');
  };
  listen('quick-actions:shortcut-status', note);
  let asking = false;
  const waitForProfile = setInterval(() => {
    const root = document.querySelector('.startup-root[data-gate="resolved"]');
    if (!root || asking) return;
    if (root.getAttribute('data-screen') === 'tracking' && root.getAttribute('data-reconsent') === 'false') {
      asking = true;
      invoke('get_current_user', {}).then((r) => {
        const user = r.ok && r.value;
        if (!user || !user.auth_user_id || !user.onboarding_completed || !user.app_tracking_allowed) {
          asking = false;
          return;
        }
        clearInterval(waitForProfile);
        log('tracking screen');
        const ask = setInterval(() => {
          if (registered) clearInterval(ask);
          else invoke('get_global_shortcut_status', {}).then((s) => s.ok && note(s.value));
        }, 500);
      });
      return;
    }
    asking = true;
    invoke('get_current_user', {}).then(async (r) => {
      const user = r.ok && r.value;
      if (!user || !user.auth_user_id) {
        asking = false;
        return;
      }
      clearInterval(waitForProfile);
      const steps = [
        await invoke('complete_onboarding', { id: user.id, step: 'done' }),
        // This device's own onboarding progress: a completion without answers counts as none.
        await invoke('save_onboarding_response', { questionKey: 'name', value: 'Ana' }),
        await invoke('save_onboarding_progress', { currentScreen: 'done' }),
        await invoke('mark_onboarding_complete', {}),
        await invoke('save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:desktop' }),
        await invoke('update_user', { id: user.id, request: { app_tracking_allowed: true } }),
      ];
      const failed = steps.find((s) => !s.ok);
      // Where the routing stood, so a run that never reaches the tracking screen says why.
      const seen = `screen ${root.getAttribute('data-screen')} reconsent ${root.getAttribute('data-reconsent')}`
        + ` onboarding ${user.onboarding_completed} apps ${user.app_tracking_allowed}`;
      await log(failed ? `setup failed: ${failed.error}; ${seen}` : `onboarded; ${seen}`);
      location.reload();
    });
  }, 200);
})();
