// Loaded into the app's pages by the desktop benchmark (a bench build's page-script hook). The
// main page reports when it first ran, times 1,000 invokes, then opens the other two windows.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const at = performance.timeOrigin + performance.now();
  let appHandler = z.onMessage;
  const pending = new Map();
  let nextId = 2000000000;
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
      if (typeof appHandler === 'function') appHandler(text);
    },
    set: (fn) => { appHandler = fn; },
  });
  const send = (message) => new Promise((done) => {
    const id = nextId++;
    pending.set(id, done);
    z.postMessage(JSON.stringify({ ...message, id }));
  });
  const invoke = (cmd, args) => send({ kind: 'invoke', cmd, args });
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  (async () => {
    await log(`ready ${at}`);
    // Timed once the app itself has booted, so its start-up work does not sit in the figures.
    await new Promise((done) => (document.readyState === 'complete' ? done() : window.addEventListener('load', done)));
    await sleep(1500);
    // The page clock is coarse (about 1 ms), so calls are timed ten at a time.
    const times = [];
    for (let batch = 0; batch < 120; batch++) {
      const started = performance.now();
      for (let i = 0; i < 10; i++) await invoke('get_text_scale_factor', {});
      if (batch >= 20) times.push(((performance.now() - started) * 1000) / 10);
    }
    times.sort((a, b) => a - b);
    await log(`rtt ${times[Math.floor(times.length * 0.5)]} ${times[Math.floor(times.length * 0.99)]}`);
    await sleep(4000);
    await send({ kind: 'shell', op: 'window.create', label: 'dashboard', url: 'zendaro://app/index.html?view=dashboard',
      title: 'Zendaro Dashboard', width: 1280, height: 820, center: true });
    await send({ kind: 'shell', op: 'window.create', label: 'mini', url: 'zendaro://app/index.html?view=mini',
      title: 'Zendaro', width: 400, height: 556, x: 880, y: 292, resizable: false, decorations: false,
      transparent: true, alwaysOnTop: true, skipTaskbar: true, focus: false });
    await log('windows');
  })();
})();
