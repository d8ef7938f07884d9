// The tasks board case's pages. Main marks the signed-in profile onboarded and adds one task; the
// dashboard, once that task is stored, goes to the "board" route and reports where its card and
// the "In progress" column are, then reports the task's stored status each time it changes.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke, send } = zendaroProbeBridge(z);
  const { log, guarded, poll, onboardWhenSignedIn } = zendaroProbeTools(z);
  const TITLE = 'Drag me across';

  if (z.label === 'main') {
    onboardWhenSignedIn((done) => {
      log(`onboarded ${done.ok ? 'ok' : done.error}`);
      invoke('create_task_local', { title: TITLE, projectId: null, blockId: null, estimateMinutes: null })
        .then((made) => log(`task ${made.ok ? 'stored' : made.error}`));
    });
    return;
  }
  if (z.label !== 'dashboard') return;

  const painted = (done) => requestAnimationFrame(() => requestAnimationFrame(guarded(done)));
  const centre = (element) => {
    const box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + Math.min(box.height / 2, 60)) };
  };
  let stored = null;
  const watchStatus = () => {
    setInterval(() => {
      invoke('get_tasks_local', {}).then((r) => {
        const task = r.ok ? r.value.find((t) => t.title === TITLE) : null;
        const status = task ? task.status : 'none';
        if (status !== stored) {
          stored = status;
          log(`status ${status}`);
        }
      });
    }, 150);
  };

  poll(() => document.querySelector('#navigation'), () => {
    log('dashboard shown');
    let asking = false;
    let ready = false;
    const waitTask = setInterval(() => {
      if (asking || ready) return;
      asking = true;
      invoke('get_tasks_local', {}).then((r) => {
        asking = false;
        if (!r.ok || !r.value.some((t) => t.title === TITLE)) return;
        ready = true;
        clearInterval(waitTask);
        send({ kind: 'emit', event: 'dashboard:navigate', target: 'dashboard', payload: 'board' });
        const card = () => [...document.querySelectorAll('.nl-board-card')].find((c) => c.textContent.includes(TITLE));
        poll(() => card() && document.querySelector('section[aria-label="In progress"]'), (column) => painted(() => {
          log(`board ${JSON.stringify({ card: centre(card()), column: centre(column) })}`);
          watchStatus();
        }));
      });
    }, 200);
  });
})();
