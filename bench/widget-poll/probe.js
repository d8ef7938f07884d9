// The benchmark's page script in the widget window: on "poll report" in the widget log it is asked
// for nothing; every 10 s it logs the widget's poll passes measured so far (p50, p99, count) and,
// once, the round trip of a bare shell op (app.version) 200 times, for the pass to be read against.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'mini') return;
  const { invoke, send } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const seen = [];
  const pct = (list, p) => {
    const sorted = [...list].sort((a, b) => a - b);
    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))] : null;
  };
  const observer = new PerformanceObserver((entries) => {
    for (const entry of entries.getEntriesByName('widget-poll-pass')) seen.push(entry.duration);
  });
  observer.observe({ entryTypes: ['measure'] });
  setTimeout(async () => {
    const trips = [];
    for (let i = 0; i < 200; i += 1) {
      const at = performance.now();
      await send({ kind: 'shell', op: 'app.version' });
      trips.push(performance.now() - at);
    }
    log(`bare round trip p50 ${pct(trips, 0.5).toFixed(2)} p99 ${pct(trips, 0.99).toFixed(2)} n ${trips.length}`);
  }, 15000);
  setInterval(() => {
    if (seen.length) log(`poll passes p50 ${pct(seen, 0.5).toFixed(2)} p99 ${pct(seen, 0.99).toFixed(2)} n ${seen.length}`);
  }, 10000);
})();
