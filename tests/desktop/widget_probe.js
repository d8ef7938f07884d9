// The widget case's page script in the widget window: reports where the candle and a see-through
// point are on the screen, and makes the window solid while the pointer rests on the candle (as the
// pointer regions will), so a click there reaches the page; it logs the clicks the candle takes.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'mini') return;
  const { invoke, send } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const shell = async (op, fields = {}) => {
    const reply = await send({ kind: 'shell', op, ...fields });
    return reply.ok ? reply.value : null;
  };
  let solid = false;
  let reported = false;
  let restingSince = 0;
  document.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('.desktop-widget__candle')) log('candle clicked');
  }, true);
  setInterval(async () => {
    const candle = document.querySelector('.desktop-widget__candle');
    if (!candle) return;
    const geometry = await shell('window.geometry', { label: 'mini' });
    const pointer = await shell('cursorPosition');
    if (!geometry || !pointer) return;
    const k = geometry.scaleFactor || 1;
    const box = candle.getBoundingClientRect();
    const onScreen = { x: geometry.x + box.x * k, y: geometry.y + box.y * k, width: box.width * k, height: box.height * k };
    if (!reported) {
      reported = true;
      const lit = document.querySelector('.candle-art')?.getAttribute('data-lit');
      log(`widget ${JSON.stringify({ candle: onScreen, window: geometry, lit })}`);
    }
    const inside = pointer.x >= onScreen.x && pointer.x < onScreen.x + onScreen.width
      && pointer.y >= onScreen.y && pointer.y < onScreen.y + onScreen.height;
    restingSince = inside ? restingSince || Date.now() : 0;
    if (inside && !solid && Date.now() - restingSince >= 300) {
      solid = true;
      await shell('window.setIgnoreCursorEvents', { label: 'mini', ignore: false });
      log('solid');
    }
  }, 100);
})();
