// Loaded into every app page of a test build by the desktop smoke tests. It speaks the bridge
// protocol beside the page's own adapter, with ids of its own, and reports through a real
// command (append_widget_log), so the test reads what the page saw from widget.log.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke, listen } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });

  invoke('get_text_scale_factor', {}).then((r) => log(`reply ${JSON.stringify(r.value)}`));
  invoke('no_such_command', {}).then((r) => log(`error ${r.error}`));
  listen('app:hidden', (payload) => log(`app:hidden ${JSON.stringify(payload)}`));
  listen('app-closing', (payload) => log(`app-closing ${JSON.stringify(payload)}`));
  if (z.label === 'main') {
    // The tray shows what the main window pushes; a slot click comes back as a request.
    listen('tracking:request-project-switch', (payload) => log(`project-switch ${JSON.stringify(payload)}`));
    const model = { trackingReady: true, isTracking: false, onBreak: false, activeProjectName: null,
      projects: [{ id: 'probe-1', name: 'Probe_project' }] };
    // The page pushes its own tray model as its start-up routing settles; this one comes after.
    const settled = setInterval(() => {
      if (!document.querySelector('.startup-root[data-gate="resolved"]')) return;
      clearInterval(settled);
      invoke('set_tray_quick_actions', { model }).then((r) => log(`tray model ${r.ok ? 'applied' : r.error}`));
    }, 50);
    // A payload nested 100,000 levels, as a hostile script could send: refused while parsing, and
    // the next request is still answered.
    listen('probe:deep', () => log('probe:deep delivered'));
    const depth = 100000;
    z.postMessage(`{"kind":"emit","event":"probe:deep","target":"main","payload":${'['.repeat(depth)}1${']'.repeat(depth)}}`);
    invoke('get_text_scale_factor', {}).then((r) => log(`after deep emit reply ${JSON.stringify(r.value)}`));
    // Leaving the app's own pages is refused; the address goes to the system's URL opener.
    setTimeout(() => { location.href = 'https://example.invalid/leave'; }, 1500);
    setTimeout(() => log(`still on ${location.href}`), 3000);
  }
  let last;
  setInterval(() => {
    invoke('get_active_app_window', {}).then((r) => {
      const text = JSON.stringify(r.value);
      if (text !== last) { last = text; log(`active ${text}`); }
    });
  }, 250);
})();
