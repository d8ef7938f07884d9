// The run-app case's main page: reports, each time it changes, which screen and sign-in step the
// page shows and where its controls are, so the test can click and type there as a person would.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  };
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  let last = '';
  setInterval(() => {
    const root = document.querySelector('.startup-root');
    const account = document.querySelector('[data-auth-step]');
    const controls = {};
    for (const button of document.querySelectorAll('button')) {
      // A badge ("Last used") is not part of the button's name.
      const badge = button.querySelector('.oba-badge');
      const name = button.textContent.replace(badge ? badge.textContent : '', '').trim();
      if (name && shown(button) && !(name in controls)) controls[name] = box(button);
    }
    // What each field holds, so the test can tell that its typing arrived whole; a password as
    // its length only.
    const values = {};
    for (const label of document.querySelectorAll('label[for]')) {
      const input = document.getElementById(label.htmlFor);
      if (input && shown(input)) {
        const name = label.textContent.trim();
        controls[name] = box(input);
        values[name] = input.type === 'password' ? `${input.value.length} characters` : input.value;
      }
    }
    const alert = document.querySelector('[role="alert"]');
    const errors = [...document.querySelectorAll('.ob-field__error')].map((el) => el.textContent.trim());
    const report = JSON.stringify({
      gate: root ? root.getAttribute('data-gate') : null,
      screen: root ? root.getAttribute('data-screen') : null,
      step: account ? account.getAttribute('data-auth-step') : null,
      offline: Boolean(document.querySelector('.connect-required')),
      // The interim slot on show: "post-sign-in" (the setup view) or "onboarding".
      slot: (document.querySelector('[data-slot]') || { getAttribute: () => null }).getAttribute('data-slot'),
      alert: alert ? alert.textContent.trim() : null,
      errors,
      innerWidth: window.innerWidth,
      controls,
      values,
    });
    if (report !== last) {
      last = report;
      log(`door ${report}`);
    }
  }, 200);
})();
