// The CPU bench's page counter, in every window: the bridge messages each way (by command, shell
// op or event; the probes' own left out), the page's requests to the hosted service and React's
// commits, written as running totals to the widget log every REPORT_MS, so the bench can turn two
// reports into rates per second.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const REPORT_MS = 5000;
  const PROBE_IDS = 1000000000;
  const { invoke } = zendaroProbeBridge(z);
  const sent = {};
  const heard = {};
  let commits = 0;
  const bump = (table, key) => { table[key] = (table[key] || 0) + 1; };
  const keyOf = (m) => {
    if (m.kind === 'invoke') return `invoke ${m.cmd}`;
    if (m.kind === 'shell') return `shell ${m.op}`;
    if (m.kind === 'emit' || m.kind === 'event' || m.kind === 'listen' || m.kind === 'unlisten') return `${m.kind} ${m.event}`;
    return String(m.kind);
  };
  const read = (text) => {
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  };

  const post = z.postMessage;
  z.postMessage = function (text) {
    const m = read(text);
    if (m && !(typeof m.id === 'number' && m.id >= PROBE_IDS)) bump(sent, keyOf(m));
    return post.call(this, text);
  };
  const inbound = Object.getOwnPropertyDescriptor(z, 'onMessage');
  Object.defineProperty(z, 'onMessage', {
    configurable: true,
    get: () => {
      const deliver = inbound.get();
      return (text) => {
        const m = read(text);
        if (m && !(m.kind === 'reply' && m.id >= PROBE_IDS)) bump(heard, m.kind === 'reply' ? 'reply' : keyOf(m));
        deliver(text);
      };
    },
    set: inbound.set,
  });

  // Requests to the hosted service go through the network process, not the bridge.
  if (typeof window.fetch === 'function') {
    const fetchOf = window.fetch;
    window.fetch = function (input, init) {
      try {
        const url = new URL(typeof input === 'string' || input instanceof URL ? String(input) : input.url, location.href);
        bump(sent, `fetch ${(init && init.method) || (input && input.method) || 'GET'} ${url.pathname}`);
      } catch {
        bump(sent, 'fetch ?');
      }
      return fetchOf.apply(this, arguments);
    };
  }

  // React calls a development tools hook on every commit, in production builds too.
  if (!window.__REACT_DEVTOOLS_GLOBAL_HOOK__) {
    window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
      supportsFiber: true,
      renderers: new Map(),
      inject: () => 1,
      onCommitFiberRoot: () => { commits += 1; },
      onCommitFiberUnmount: () => undefined,
      onPostCommitFiberRoot: () => undefined,
      onScheduleFiberRoot: () => undefined,
      checkDCE: () => undefined,
    };
  }

  const report = () => {
    const line = JSON.stringify({ at: Date.now(), visible: document.visibilityState, commits, sent, heard });
    invoke('append_widget_log', { line: `[bench-count ${z.label}] ${line}` });
  };
  report();
  setInterval(report, REPORT_MS);
})();
