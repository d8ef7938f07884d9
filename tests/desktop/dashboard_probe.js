// The dashboard case's pages. Main marks the signed-in profile onboarded, so the dashboard's
// access gate opens; the dashboard reports once its shell is shown.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const poll = (check, done, ms = 100) => {
    const timer = setInterval(() => {
      const value = check();
      if (value) {
        clearInterval(timer);
        done(value);
      }
    }, ms);
  };

  if (z.label === 'main') {
    let asked = false;
    const timer = setInterval(() => {
      if (asked) return;
      asked = true;
      invoke('get_current_user', {}).then((r) => {
        if (!r.ok || !r.value || !r.value.auth_user_id) {
          asked = false;
          return;
        }
        clearInterval(timer);
        invoke('complete_onboarding', { id: r.value.id, step: 'done' })
          .then((done) => log(`onboarded ${done.ok ? 'ok' : done.error}`));
      });
    }, 200);
    return;
  }
  if (z.label !== 'dashboard') return;

  poll(() => document.querySelector('#navigation'), () => {
    log('dashboard shown');
  });
})();
