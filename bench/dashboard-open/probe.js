// Loaded into the app's pages by the dashboard-open benchmark, behind the desktop tests' bridge
// probe and the run's `zendaroBenchSignedIn`. Main reports its first paint and every
// "dashboard:ready" it hears, and when signed in marks the linked profile onboarded so the
// dashboard's access gate opens; the dashboard page hides its own window a second after each show.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const clock = () => performance.timeOrigin + performance.now();
  const { send, invoke, listen } = zendaroProbeBridge(z, { firstId: 2000000000 });
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  if (z.label === 'main') {
    listen('dashboard:ready', () => log(`dashboard-ready ${clock()}`));
    const routed = setInterval(() => {
      if (!document.querySelector('.startup-root[data-gate="resolved"]')) return;
      clearInterval(routed);
      const paint = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint')
        || performance.getEntriesByType('paint')[0];
      // Without paint timing: the first frame after the app marked its document ready.
      if (paint) log(`main-paint paint ${performance.timeOrigin + paint.startTime}`);
      else log(`main-paint frame ${firstFrame}`);
    }, 50);
    let firstFrame;
    const frame = () => {
      if (document.documentElement.classList.contains('zendaro-ready')) firstFrame = clock();
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    if (zendaroBenchSignedIn) {
      let asking = false;
      const linked = setInterval(() => {
        if (asking) return;
        asking = true;
        invoke('get_current_user', {}).then((r) => {
          asking = false;
          if (!r.ok || !r.value || !r.value.auth_user_id) return;
          clearInterval(linked);
          invoke('complete_onboarding', { id: r.value.id, step: 'done' })
            .then((done) => log(`onboarded ${done.ok ? 'ok' : done.error}`));
        });
      }, 100);
    }
    return;
  }
  if (z.label !== 'dashboard') return;
  // A second after each show it hides its own window again, so the next tray click shows the
  // hidden window (the warm path). A show is the first "dashboard:ready" here, then each reuse's
  // "dashboard:navigate".
  const hideSoon = () => setTimeout(() => {
    send({ kind: 'shell', op: 'window.hide', label: 'dashboard' }).then((r) => log(`hidden ${r.ok}`));
  }, 1000);
  let first = true;
  listen('dashboard:ready', () => {
    // Whether the ready page is the shell (the access gate let the account in) or the sign-in notice.
    if (first) log(`dashboard-shell ${Boolean(document.querySelector('#navigation'))}`);
    first = false;
    hideSoon();
  });
  listen('dashboard:navigate', hideSoon);
  log('dashboard-page');
})();
