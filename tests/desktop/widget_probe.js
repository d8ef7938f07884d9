// The widget cases' page script in the widget window: reports where the candle, the pill and the
// panels' parts are on the screen, the side and the pointer regions each time they change, and
// the clicks the candle takes.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'mini') return;
  const { invoke, send } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const shell = async (op, fields = {}) => {
    const reply = await send({ kind: 'shell', op, ...fields });
    return reply.ok ? reply.value : null;
  };
  let reported = false;
  const told = new Map();
  const tell = (key, text) => {
    if (told.get(key) === text) return;
    told.set(key, text);
    log(`${key} ${text}`);
  };
  document.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('.desktop-widget__candle')) log('candle clicked');
  }, true);
  const parts = {
    candle: () => document.querySelector('.desktop-widget__candle'),
    pill: () => document.querySelector('.desktop-widget__pill'),
    'note-item': () => [...document.querySelectorAll('.widget-menu__item')].find((b) => b.textContent.includes('Add a note')),
    'note-box': () => document.querySelector('.widget-note__box'),
    'checkin-input': () => document.querySelector('.widget-layer:not(.is-leaving) .widget-checkin__input'),
  };
  setInterval(async () => {
    const candle = parts.candle();
    if (!candle) return;
    const geometry = await shell('window.geometry', { label: 'mini' });
    if (!geometry) return;
    const k = geometry.scaleFactor || 1;
    const onScreen = (el) => {
      const box = el.getBoundingClientRect();
      return { x: Math.round(geometry.x + box.x * k), y: Math.round(geometry.y + box.y * k), width: Math.round(box.width * k), height: Math.round(box.height * k) };
    };
    if (!reported) {
      reported = true;
      const lit = document.querySelector('.candle-art')?.getAttribute('data-lit');
      log(`widget ${JSON.stringify({ candle: onScreen(candle), window: geometry, lit })}`);
    }
    for (const [name, find] of Object.entries(parts)) {
      const el = find();
      if (el) tell(`at ${name}`, JSON.stringify(onScreen(el)));
    }
    const root = document.querySelector('.desktop-widget');
    tell('side', root?.getAttribute('data-side') ?? '?');
    tell('regions', root?.getAttribute('data-regions') || '-');
    tell('open', root?.classList.contains('is-open') ? 'yes' : 'no');
    const layer = '.widget-layer:not(.is-leaving)';
    tell('panel', document.querySelector(`${layer} .widget-note`) ? 'note' : document.querySelector(`${layer} .widget-menu`) ? 'menu' : '-');
    tell('chip', document.querySelector(`${layer} .widget-chip`)?.textContent || '-');
  }, 100);
})();
