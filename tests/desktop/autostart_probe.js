// The autostart case's page: once the signed-in profile has loaded it turns launch_on_startup on
// and tells every window. Only the profile changes here: the autostart file is the main window's
// own reconcile.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  let profileId = null;
  const set = (on) => invoke('update_user', { id: profileId, request: { launch_on_startup: on } }).then((r) => {
    // The profile's own broadcast, as a settings page sends after a save.
    z.postMessage(JSON.stringify({ kind: 'emit', event: 'zendaro:data-changed', target: null, payload: { kind: 'profile' } }));
    log(`launch_on_startup ${on} ${r.ok ? 'saved' : r.error}`);
  });
  const waitForProfile = setInterval(() => {
    if (!document.querySelector('.startup-root[data-gate="resolved"]')) return;
    invoke('get_current_user', {}).then((r) => {
      if (profileId || !r.ok || !r.value || !r.value.auth_user_id) return;
      clearInterval(waitForProfile);
      profileId = r.value.id;
      log(`profile launch_on_startup ${r.value.launch_on_startup}`).then(() => set(true));
    });
  }, 200);
})();
