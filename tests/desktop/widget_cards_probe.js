// Shared by the cases that watch the reminder rules reach the widget. In main: passes on the rules'
// decision lines ("rule …"). In the widget: reports each card's message line ("card …"), without
// its badge or buttons.
(() => {
  const z = window.__ZENDARO__;
  if (!z || (z.label !== 'main' && z.label !== 'mini')) return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  if (z.label === 'mini') {
    let shown = '';
    setInterval(() => {
      const text = document.querySelector('.widget-message .widget-message__text')?.textContent ?? '';
      if (text && text !== shown) log(`card ${text}`);
      shown = text;
    }, 200);
    return;
  }
  const pass = console.log.bind(console);
  console.log = (...parts) => {
    if (typeof parts[0] === 'string' && parts[0].startsWith('[NOTIFICATION_RULE]')) log(`rule ${parts[0]}`);
    pass(...parts);
  };
})();
