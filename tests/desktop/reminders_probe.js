// The reminders case's page script, after widget_cards_probe.js. In main: sets a 5 s idle
// threshold once (then loads the page again so the context reads it) and reports whether the page
// counts as in front (visibility and focus) each time that changes.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  let front = '';
  setInterval(() => {
    const now = `front ${document.visibilityState} ${document.hasFocus()}`;
    if (now !== front) log(now);
    front = now;
  }, 200);
  const ready = setInterval(() => {
    const root = document.querySelector('.startup-root[data-gate="resolved"]');
    if (root?.getAttribute('data-screen') !== 'tracking') return;
    clearInterval(ready);
    invoke('get_current_user', {}).then(async (r) => {
      const user = r.ok && r.value;
      if (!user) return;
      if (user.idle_threshold_minutes === 5) {
        log('threshold 5');
        return;
      }
      await invoke('update_user', { id: user.id, request: { idle_threshold_minutes: 5 } });
      location.reload();
    });
  }, 200);
})();
