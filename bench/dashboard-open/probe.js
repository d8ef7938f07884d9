// Loaded into the app's pages by the dashboard-open benchmark, behind the desktop tests' bridge
// probe. Main reports its first paint and every "dashboard:ready" it hears; the dashboard page
// hides its own window a second after each show.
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
    return;
  }
  if (z.label !== 'dashboard') return;
  // A second after each show it hides its own window again, so the next tray click shows the
  // hidden window (the warm path). A show is the first "dashboard:ready" here, then each reuse's
  // "dashboard:navigate".
  const hideSoon = () => setTimeout(() => {
    send({ kind: 'shell', op: 'window.hide', label: 'dashboard' }).then((r) => log(`hidden ${r.ok}`));
  }, 1000);
  listen('dashboard:ready', hideSoon);
  listen('dashboard:navigate', hideSoon);
  log('dashboard-page');
})();
