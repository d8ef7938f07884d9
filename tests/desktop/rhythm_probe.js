// The rhythm case's pages. Main marks the signed-in profile onboarded and names its owner id, for
// the case to write eight tracked days into the profile's store. The dashboard opens Your
// rhythm, opens Share, waits for the drawn preview and presses "Copy image", then reports the
// dialog's status line.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke } = zendaroProbeBridge(z);
  const { log, guarded, poll, onboardWhenSignedIn } = zendaroProbeTools(z);

  if (z.label === 'main') {
    onboardWhenSignedIn(() => invoke('get_canonical_user_id', {})
      .then((owner) => log(owner.ok ? `owner ${owner.value}` : `owner failed: ${owner.error}`)));
    return;
  }
  if (z.label !== 'dashboard') return;

  const painted = (done) => requestAnimationFrame(() => requestAnimationFrame(guarded(done)));
  const shareButton = () => document.querySelector('.nl-rhythm-share-button');
  const dialogButton = (name) => [...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === name);

  poll(() => document.querySelector('#navigation'), () => {
    log('dashboard shown');
    window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'rhythm' }));
    let waited = 0;
    poll(() => {
      const button = shareButton();
      // Every 5 s: where the page is, so a case that times out shows why.
      if (++waited % 25 === 0) {
        const route = document.querySelector('.nl-shell')?.getAttribute('data-route');
        const name = document.querySelector('.nl-rhythm-profile .nl-rhythm-name')?.textContent;
        log(`waiting: route ${route}, name ${name}, share ${button ? (button.disabled ? 'disabled' : 'enabled') : 'absent'}`);
        if (route !== 'rhythm') window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'rhythm' }));
      }
      return button && !button.disabled ? button : null;
    }, (button) => {
      log(`portrait ${document.querySelector('.nl-rhythm-profile .nl-rhythm-name')?.textContent}`);
      button.click();
      poll(() => document.querySelector('dialog[open] canvas[data-drawn="true"]'), (preview) => painted(() => {
        log(`preview ${preview.width}x${preview.height} shown at ${preview.clientWidth}x${preview.clientHeight}`);
        dialogButton('Copy image').click();
        const idle = 'No project, app or hour totals are included.';
        poll(() => {
          const status = document.querySelector('dialog[open] [role="status"]')?.textContent;
          return status && status !== idle ? status : null;
        }, (status) => painted(() => log(`copy ${status}`)));
      }));
    }, 200);
  });
})();
