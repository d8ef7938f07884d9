// Loaded into the main window's page by the activity desktop tests: starts the input monitor,
// reports every "system-activity" and every change of the window in front through a real
// command (append_widget_log), so the test reads what the page saw from widget.log.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke, listen } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[activity] ${line}` });

  listen('system-activity', (payload) => log(`system-activity ${JSON.stringify(payload)} at ${Date.now()}`));
  invoke('start_activity_monitoring', {}).then((r) => log(r.ok ? 'start ok' : `start error ${r.error}`));
  let last;
  let lastAnchor;
  let probes = 0;
  setInterval(() => {
    invoke('get_foreground_window_anchor', {}).then((r) => {
      const text = JSON.stringify(r.ok ? r.value : { error: r.error });
      if (text !== lastAnchor) { lastAnchor = text; log(`anchor ${text}`); }
    });
  }, 250);
  setInterval(() => {
    invoke('get_active_app_window', {}).then((r) => {
      probes += 1;
      if (probes === 1 || probes % 60 === 0) log(`probes ${probes}`);
      const text = JSON.stringify(r.value);
      if (text !== last) { last = text; log(`active ${text}`); }
    });
  }, 250);
})();
