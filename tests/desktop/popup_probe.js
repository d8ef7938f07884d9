// The tracking popup case's pages, loaded after tracking_probe.js (which signs the profile in and
// finishes onboarding). Main reports the popup each time it is painted differently: the card's
// colour, whether it fills the window, a point of the top bar that starts a drag, and where its
// dashboard button is. The dashboard reports, one after the other, the controls a user clicks to
// reach the panel size: the rail's Settings button, the Appearance tab and the "Large" choice;
// the test clicks each where the page says it is.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  // Under Xvfb a page can be laid out well before a frame of it reaches the window.
  const painted = (done) => requestAnimationFrame(() => requestAnimationFrame(done));
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  };
  // What the popup treats as a control: a press there never starts a drag.
  const CONTROL = 'button, input, textarea, select, a, [role="button"], [role="slider"], [role="menu"], [data-no-drag]';

  if (z.label === 'main') {
    let last = '';
    setInterval(() => {
      const card = document.querySelector('section.tpv2');
      const bar = card && card.querySelector('.tpv2-top');
      if (!bar) return;
      painted(() => {
        const b = box(bar);
        const y = b.y + b.height / 2;
        // The first point of the bar's centre line, from its middle outwards, that is no control.
        let grab = null;
        for (let d = 0; d < b.width / 2 && !grab; d += 4) {
          for (const px of [b.x + b.width / 2 - d, b.x + b.width / 2 + d]) {
            const hit = document.elementFromPoint(px, y);
            if (hit && bar.contains(hit) && !hit.closest(CONTROL)) {
              grab = { x: px, y };
              break;
            }
          }
        }
        const report = JSON.stringify({
          innerWidth: window.innerWidth,
          innerHeight: window.innerHeight,
          opaque: card.classList.contains('is-opaque'),
          card: box(card),
          background: getComputedStyle(card).backgroundColor,
          grab,
          dashboardButton: box(card.querySelector('button[aria-label="Open dashboard"]')),
        });
        if (report !== last) {
          last = report;
          log(`popup ${report}`);
        }
      });
    }, 250);
    return;
  }
  if (z.label !== 'dashboard') return;

  const byLabel = (selector, name) => () =>
    [...document.querySelectorAll(selector)].find((el) => el.getAttribute('aria-label') === name || el.textContent.trim() === name);
  const targets = [
    ['settings', byLabel('#navigation button', 'Settings')],
    ['appearance', byLabel('[role="tab"]', 'Appearance')],
    ['large', () => {
      const group = document.querySelector('[role="radiogroup"][aria-label="Tracking panel size"]');
      return group && [...group.querySelectorAll('[role="radio"]')].find((el) => el.textContent.trim() === 'Large');
    }],
  ];
  let step = 0;
  let shown = null;
  setInterval(() => {
    if (step >= targets.length) return;
    const [name, find] = targets[step];
    const el = find();
    const r = el && el.getBoundingClientRect();
    if (!el || r.width === 0 || el === shown) return;
    shown = el;
    step += 1;
    painted(() => log(`target ${name} ${JSON.stringify({ ...box(el), innerWidth: window.innerWidth })}`));
  }, 200);
})();
