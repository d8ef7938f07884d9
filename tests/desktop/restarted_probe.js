// The page after the restart: only says it is back.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  invoke('append_widget_log', { line: `[probe ${z.label}] back` });
})();
