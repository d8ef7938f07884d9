// Loaded into every app page of a test build by the desktop smoke tests. It reports through a
// real command (append_widget_log), so the test reads what the page saw from widget.log.
(() => {
  const z = window.__ZENDARO__;
  const log = (line) => z.invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  z.invoke('get_text_scale_factor', {}).then((v) => log(`reply ${JSON.stringify(v)}`));
  z.invoke('no_such_command', {}).catch((e) => log(`error ${e}`));
  z.listen('app:hidden', (payload) => log(`app:hidden ${JSON.stringify(payload)}`));
  let last;
  setInterval(() => {
    z.invoke('get_active_app_window', {}).then((w) => {
      const text = JSON.stringify(w);
      if (text !== last) { last = text; log(`active ${text}`); }
    });
  }, 250);
})();
