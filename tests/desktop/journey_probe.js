// The journey cases' page: main walks a new account's journey to the project step by the screens'
// own controls (a programmatic press on each), then reports where the "Any colour" swatch and the
// current phase sit in the window, so the case can press them with the real pointer. With
// window.__journeyProbeGoal "shortcut" it walks on, skipping the lessons, to the shortcut step and
// reports when the lesson shows the combination done, which only real key presses can do. With
// "timer" it walks the timer lesson's stages to the candle, reports where the embedded popup and its
// candle are drawn, and then when the practice runs, which the case's real click on the candle starts.
// With "switch" it skips the timer lesson, starts the practice on the switch lesson, reports when it
// follows, and then each change of the apps the lesson lists, which only real window switches bring.
// With "recap" it starts the practice on the switch lesson as "switch" does, skips on to the recap,
// reports the framed timeline once it has drawn the day (with both documents' origins), and then,
// at the case's word (a real F9), goes through savings to the finish and reports the tracking popup.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const stepNow = () => document.querySelector('[data-journey-step]')?.getAttribute('data-journey-step') ?? null;
  const busy = () => document.querySelector('.universal-panel[aria-busy="true"]') !== null;
  const byText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(text));
  const press = (text) => {
    const target = byText(text);
    if (!target) throw new Error(`no button "${text}" on ${stepNow()}`);
    target.click();
  };
  const type = (selector, value) => {
    const field = document.querySelector(selector);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const next = () => document.querySelector('.universal-panel__next').click();
  const skip = () => document.querySelector('.universal-panel__skip').click();
  const answers = {
    name: () => { type('#journey-first-name', 'Ada'); setTimeout(next, 50); },
    source: () => { press('A friend'); setTimeout(next, 50); },
    help: () => { press('See where time goes'); setTimeout(next, 50); },
    work: () => { press('Design'); press('Employee'); setTimeout(next, 50); },
    tracker: () => { press('Nothing yet'); setTimeout(next, 50); },
    frustrations: skip,
    privacy: () => {
      document.querySelector('#journey-privacy-private').click();
      document.querySelector('#journey-consent').click();
      setTimeout(next, 50);
    },
    schedule: next,
    workspace: next,
  };
  const rect = (element) => {
    const box = element.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return { x: box.left * ratio, y: box.top * ratio, w: box.width * ratio, h: box.height * ratio };
  };
  const toShortcut = window.__journeyProbeGoal === 'shortcut';
  const toTimer = window.__journeyProbeGoal === 'timer';
  const toRecap = window.__journeyProbeGoal === 'recap';
  const toSwitch = window.__journeyProbeGoal === 'switch' || toRecap;
  if (toTimer || toSwitch) answers.project = () => { type('#journey-project-name', 'Desktop'); setTimeout(next, 50); };
  // Each stage's own control, pressed as the pointer asks; at the candle, the report.
  const walkTimer = () => {
    const part = (name) => document.querySelector(`[data-tp~="${name}"]`);
    const gotIt = () => document.querySelector('.tl-tag__button');
    let reported = false;
    let waiting = false;
    const walk = setInterval(() => {
      try {
        // The lesson's stage shows only in a wide window.
        const shown = (document.querySelector('.tl-stage')?.getBoundingClientRect().width ?? 0) > 0;
        if (!shown) {
          if (!waiting) log(`journey timer waiting for a wide window ${window.innerWidth}x${window.innerHeight}`);
          waiting = true;
          return;
        }
        const stage = document.querySelector('[data-lesson="timer"]')?.getAttribute('data-stage');
        if (stage === '0') {
          const list = part('tp-picker-list');
          if (list) list.querySelector('[role^="menuitem"]').click();
          else part('tp-project').click();
        } else if (stage === '1' || stage === '3') {
          gotIt()?.click();
        } else if (stage === '2') {
          const presets = part('tp-presets');
          if (presets) presets.querySelector('button').click();
          else part('tp-template').click();
        } else if (stage === '4' && !reported && document.querySelector('.tl-pointer')) {
          reported = true;
          const frame = document.querySelector('.tl-popup');
          log(`journey timer candle ${JSON.stringify({ candle: rect(part('tp-core')), popup: rect(frame.querySelector('.tpv2')), scale: Number(frame.getAttribute('data-scale')) })}`);
        } else if (reported && document.querySelector('.lesson-widget[data-running="true"]')) {
          clearInterval(walk);
          log('journey timer running');
        }
      } catch (error) {
        clearInterval(walk);
        log(`probe failed: ${error && error.message}`);
      }
    }, 400);
  };
  if (toSwitch) answers.timer = skip;
  const watchSwitch = () => {
    let following = false;
    let listed = '[]';
    const watch = setInterval(() => {
      try {
        if (!following) {
          if (document.querySelector('.lesson-widget[data-running="true"]')) {
            following = true;
            log('journey switch following');
            if (toRecap) {
              clearInterval(watch);
              // A few seconds of practice, then on past the widget and shortcut lessons.
              setTimeout(skipToRecap, 3000);
            }
          } else {
            document.querySelector('.sl-start__button:not([disabled])')?.click();
          }
          return;
        }
        const names = JSON.stringify([...document.querySelectorAll('.sl-row__name')].map((row) => row.textContent));
        if (names === listed) return;
        listed = names;
        log(`journey switch rows ${names}`);
      } catch (error) {
        clearInterval(watch);
        log(`probe failed: ${error && error.message}`);
      }
    }, 300);
  };
  const skipToRecap = () => {
    let acted = null;
    const walk = setInterval(() => {
      try {
        const step = stepNow();
        if (step === null || busy() || step === acted) return;
        acted = step;
        if (step === 'recap') {
          clearInterval(walk);
          watchRecap();
          return;
        }
        skip();
      } catch (error) {
        clearInterval(walk);
        log(`probe failed: ${error && error.message}`);
      }
    }, 300);
  };
  const watchRecap = () => {
    const watch = setInterval(() => {
      try {
        const frame = document.querySelector('iframe.ob-recap__frame');
        const inner = frame?.contentDocument;
        const slots = inner ? inner.querySelectorAll('[data-slot]').length : 0;
        if (!frame || frame.style.opacity !== '1' || slots === 0) return;
        clearInterval(watch);
        const origins = [window.location.origin, frame.contentWindow.location.origin];
        const note = document.querySelector('.ob-recap__note')?.textContent ?? '';
        log(`journey recap drawn ${JSON.stringify({ origins, slots, note, frame: rect(frame), theme: inner.documentElement.getAttribute('data-theme') })}`);
        // The case's word is a real F9 from the X server, once its screenshot is taken.
        const onKey = (event) => {
          if (event.key !== 'F9') return;
          window.removeEventListener('keydown', onKey, true);
          finish();
        };
        window.addEventListener('keydown', onKey, true);
      } catch (error) {
        clearInterval(watch);
        log(`probe failed: ${error && error.message}`);
      }
    }, 300);
  };
  // Through savings to the finish, at the case's word (after its screenshot of the recap).
  const finish = () => {
    log('journey finishing');
    let acted = 'recap';
    next();
    const walk = setInterval(() => {
      try {
        if (document.querySelector('[aria-label="Zendaro tracking popup"]')) {
          clearInterval(walk);
          setTimeout(() => log(`journey finished ${window.innerWidth}x${window.innerHeight}`), 1500);
          return;
        }
        const step = stepNow();
        if (step === null || busy() || step === acted) return;
        acted = step;
        if (step === 'savings') setTimeout(next, 600);
      } catch (error) {
        clearInterval(walk);
        log(`probe failed: ${error && error.message}`);
      }
    }, 300);
  };
  if (toShortcut) {
    Object.assign(answers, {
      project: () => { type('#journey-project-name', 'Desktop'); setTimeout(next, 50); },
      timer: skip,
      switch: skip,
      widget: skip,
    });
  }
  const watchShortcut = () => {
    const status = () => document.querySelector('.ob-shortcut__status')?.textContent ?? '';
    log(`journey shortcut shown ${JSON.stringify(status())}`);
    const watch = setInterval(() => {
      if (!status().startsWith('That’s it.')) return;
      clearInterval(watch);
      const pressed = [...document.querySelectorAll('.ob-keycap')].map((cap) => cap.getAttribute('data-pressed'));
      log(`journey shortcut done ${JSON.stringify(pressed)}`);
    }, 100);
  };
  let acted = null;
  const timer = setInterval(() => {
    try {
      const step = stepNow();
      if (step === null || busy() || step === acted) return;
      acted = step;
      if (toTimer && step === 'timer') {
        clearInterval(timer);
        walkTimer();
        return;
      }
      if (toSwitch && step === 'switch') {
        clearInterval(timer);
        watchSwitch();
        return;
      }
      if (toShortcut && step === 'shortcut') {
        clearInterval(timer);
        requestAnimationFrame(watchShortcut);
        return;
      }
      if (step === 'project' && !toShortcut && !toTimer && !toSwitch) {
        clearInterval(timer);
        type('#journey-project-name', 'Desktop');
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const swatch = document.querySelector('.ob-swatch--any');
          const phase = document.querySelector('.ob-phases__item.is-current');
          log(`journey project ${JSON.stringify({ anyColour: rect(swatch), phase: rect(phase) })}`);
        }));
        return;
      }
      const act = answers[step];
      if (!act) throw new Error(`no answer for ${step}`);
      act();
    } catch (error) {
      clearInterval(timer);
      log(`probe failed: ${error && error.message}`);
    }
  }, 300);
})();
