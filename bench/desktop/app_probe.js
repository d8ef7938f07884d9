// Loaded into the app's pages by the desktop benchmark (a bench build's page-script hook), behind
// the desktop tests' bridge probe. The main page reports when its document, its script and its
// first own message started, times 2,500 invokes, then opens the other two windows; every view
// reports the script it loaded.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const clock = () => performance.timeOrigin + performance.now();
  const at = clock();
  const post = z.postMessage.bind(z);
  // The app's own first message, and the moment its bundle starts (its boot marks the document).
  const firsts = {};
  z.postMessage = (text) => {
    if (firsts.first === undefined) firsts.first = clock();
    post(text);
  };
  new MutationObserver((changes, observer) => {
    if (document.documentElement && document.documentElement.classList.contains('zendaro-ready')) {
      firsts.script = clock();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'] });
  const { send, invoke } = zendaroProbeBridge(z, { firstId: 2000000000, post });
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const until = async (key) => {
    while (firsts[key] === undefined) await sleep(5);
    return firsts[key];
  };
  // The script files the view fetched before its first paint (all of them at load where the
  // engine reports no paint timing).
  const scripts = async () => {
    await new Promise((done) => (document.readyState === 'complete' ? done() : window.addEventListener('load', done)));
    await sleep(500);
    const paint = performance.getEntriesByType('paint')[0];
    return performance.getEntriesByType('resource')
      .filter((r) => !paint || r.responseEnd <= paint.startTime + paint.duration)
      .map((r) => r.name)
      .concat([...document.scripts].map((s) => s.src).filter(Boolean))
      .concat([...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.href))
      .filter((name, i, all) => all.indexOf(name) === i);
  };
  if (z.label !== 'main') {
    void scripts().then((names) => log(`bytes ${z.label} ${JSON.stringify(names)}`));
    return;
  }
  (async () => {
    await log(`ready ${at}`);
    await log(`script ${await until('script')}`);
    await log(`first ${await until('first')}`);
    await log(`bytes main ${JSON.stringify(await scripts())}`);
    // Timed once the app itself has booted, so its start-up work does not sit in the figures, and
    // after the benchmark has read the idle window's memory (2 s after the line above), so the
    // calls' garbage is not counted against a bare view that made none.
    await sleep(4000);
    // The page clock is coarse (about 1 ms), so calls are timed a hundred at a time: 10 us steps.
    const times = [];
    for (let batch = 0; batch < 30; batch++) {
      const started = performance.now();
      for (let i = 0; i < 100; i++) await invoke('get_text_scale_factor', {});
      if (batch >= 5) times.push(((performance.now() - started) * 1000) / 100);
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
