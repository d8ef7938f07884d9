// The hidden-tracking case's page: once the signed-in profile has loaded it finishes onboarding,
// turns app tracking on and loads the page again, so the main window opens on the tracking screen
// with the global shortcut registered; then it reports the shortcut's status.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke, listen } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  let registered = false;
  const note = (status) => {
    if (registered || !status || !status.registered) return;
    registered = true;
    log('shortcut registered');
  };
  listen('quick-actions:shortcut-status', note);
  const waitForProfile = setInterval(() => {
    const root = document.querySelector('.startup-root[data-gate="resolved"]');
    if (!root) return;
    if (root.getAttribute('data-screen') === 'tracking') {
      clearInterval(waitForProfile);
      log('tracking screen');
      const ask = setInterval(() => {
        if (registered) clearInterval(ask);
        else invoke('get_global_shortcut_status', {}).then((s) => s.ok && note(s.value));
      }, 500);
      return;
    }
    invoke('get_current_user', {}).then(async (r) => {
      if (!r.ok || !r.value || !r.value.auth_user_id || r.value.onboarding_completed) return;
      clearInterval(waitForProfile);
      await invoke('complete_onboarding', { id: r.value.id, step: 'done' });
      await invoke('update_user', { id: r.value.id, request: { app_tracking_allowed: true } });
      await log('onboarded');
      location.reload();
    });
  }, 200);
})();
