// Loaded into the main window's page by the activity desktop tests: starts the input monitor,
// reports every "system-activity" and every change of the window in front through a real
// command (append_widget_log), so the test reads what the page saw from widget.log.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  let appHandler = z.onMessage;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1000000000;
  Object.defineProperty(z, 'onMessage', {
    configurable: true,
    get: () => (text) => {
      const message = JSON.parse(text);
      if (message.kind === 'reply' && pending.has(message.id)) {
        const done = pending.get(message.id);
        pending.delete(message.id);
        done(message);
        return;
      }
      if (message.kind === 'event') for (const fn of listeners.get(message.event) || []) fn(message.payload);
      if (typeof appHandler === 'function') appHandler(text);
    },
    set: (fn) => { appHandler = fn; },
  });
  const invoke = (cmd, args) => new Promise((done) => {
    const id = nextId++;
    pending.set(id, done);
    z.postMessage(JSON.stringify({ kind: 'invoke', id, cmd, args }));
  });
  const listen = (event, fn) => {
    listeners.set(event, [...(listeners.get(event) || []), fn]);
    z.postMessage(JSON.stringify({ kind: 'listen', event }));
  };
  const log = (line) => invoke('append_widget_log', { line: `[activity] ${line}` });

  listen('system-activity', (payload) => log(`system-activity ${JSON.stringify(payload)} at ${Date.now()}`));
  invoke('start_activity_monitoring', {}).then((r) => log(r.ok ? 'start ok' : `start error ${r.error}`));
  let last;
  let probes = 0;
  setInterval(() => {
    invoke('get_active_app_window', {}).then((r) => {
      probes += 1;
      if (probes === 1 || probes % 60 === 0) log(`probes ${probes}`);
      const text = JSON.stringify(r.value);
      if (text !== last) { last = text; log(`active ${text}`); }
    });
  }, 250);
})();
