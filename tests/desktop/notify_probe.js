// The notification case's page: once main's start-up routing has settled it asks for one simple
// notification, as the sleep notice does, with markup in its text that must show as typed.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const settled = setInterval(() => {
    if (!document.querySelector('.startup-root[data-gate="resolved"]')) return;
    clearInterval(settled);
    invoke('show_simple_notification', {
      title: 'Tracking stopped',
      message: 'Your computer went to sleep — <b>Atlas</b> & co. was saved at 22:10.',
      notificationType: 'info',
    }).then((r) => log(`notification ${r.ok ? JSON.stringify(r.value) : r.error}`));
  }, 100);
})();
