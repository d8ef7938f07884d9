// The first run's page of the restart case: says it is up, then asks for restart_app.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke, listen } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  listen('app-closing', (payload) => log(`app-closing ${JSON.stringify(payload)}`));
  log('up').then(() => setTimeout(() => {
    invoke('restart_app', {}).then((r) => log(`restart answered ${r.ok ? 'ok' : r.error}`));
  }, 2000));
})();
