// The dashboard case's pages. Main marks the signed-in profile onboarded, so the dashboard's
// access gate opens. Once its home page has painted, the dashboard opens its Settings dialog as a
// modal, starts tracking from the rail beneath it (a programmatic click: the rail is inert under
// the modal), and reports whether the toast that follows is in the top layer above the dialog.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { log, guarded, poll, onboardWhenSignedIn } = zendaroProbeTools(z);

  if (z.label === 'main') {
    onboardWhenSignedIn((done) => log(`onboarded ${done.ok ? 'ok' : done.error}`));
    return;
  }
  if (z.label !== 'dashboard') return;

  // Under Xvfb a page can be laid out well before a frame of it reaches the window; two animation
  // frames after the content is there, one has been painted.
  const painted = (done) => requestAnimationFrame(() => requestAnimationFrame(guarded(done)));
  // The home's heading is its greeting.
  const heading = () => [...document.querySelectorAll('#page-content h1')].find((h) => /^Good (morning|afternoon|evening), /.test(h.textContent.trim()));
  const button = (name) => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === name);

  // Then the Leaderboard's country picker: its first options, as this web view labels them.
  const countries = (dialog) => {
    dialog.close();
    const rail = [...document.querySelectorAll('#navigation button')].find((b) => b.textContent.trim() === 'Leaderboard');
    if (!rail) {
      log('no Leaderboard in the rail');
      return;
    }
    rail.click();
    poll(() => document.querySelector('.lb-country-trigger'), (trigger) => {
      trigger.click();
      poll(() => document.querySelectorAll('.lb-country-list [role="option"]').length > 3 && document.querySelectorAll('.lb-country-list [role="option"]'),
        (options) => log(`countries ${JSON.stringify([...options].slice(0, 4).map((o) => o.textContent.trim()))}`));
    });
  };

  poll(() => document.querySelector('#navigation'), () => {
    log('dashboard shown');
    poll(heading, () => painted(() => {
      log('dashboard painted');
      window.dispatchEvent(new CustomEvent('newlook:open-settings', { detail: 'general' }));
      poll(() => document.querySelector('dialog.nl-settings[open]'), (dialog) => painted(() => {
        log(`modal open ${dialog.matches(':modal')}`);
        const start = button('Start tracking');
        if (!start) {
          log('no Start tracking button');
          return;
        }
        start.click();
        poll(() => [...document.querySelectorAll('.toast')].find((t) => t.matches(':popover-open') && t.textContent.trim()),
          (toast) => painted(() => {
            // A hit test cannot tell: under a modal dialog every node outside it is inert, even
            // one drawn above it, so the test reads the window's pixels at this box instead.
            const box = toast.getBoundingClientRect();
            log(`toast ${JSON.stringify({
              text: toast.textContent.trim(),
              left: box.left, top: box.top, width: box.width, height: box.height,
              background: getComputedStyle(toast).backgroundColor,
              popoverOpen: toast.matches(':popover-open'),
              modal: dialog.open && dialog.matches(':modal'),
            })}`);
            countries(dialog);
          }));
      }));
    }));
  });
})();
