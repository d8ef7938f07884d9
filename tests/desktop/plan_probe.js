// The plan layer case's pages. Main marks the signed-in profile onboarded and plans one task today
// at 10:00-11:00; the dashboard, once that task is stored, goes to the "calendar" route (Day view,
// today) and reports where the task's card is and how many pixels an hour takes, then reports the
// task's stored slot, as local HH:MM, each time it changes.
(() => {
  const z = window.__ZENDARO__;
  if (!z) return;
  const { invoke, send } = zendaroProbeBridge(z);
  const { log, guarded, poll, onboardWhenSignedIn } = zendaroProbeTools(z);
  const TITLE = 'Move me down';
  const pad = (n) => String(n).padStart(2, '0');
  const today = () => {
    const now = new Date();
    return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  };
  const at = (hour) => {
    const date = new Date();
    date.setHours(hour, 0, 0, 0);
    return date.toISOString();
  };
  const clock = (iso) => {
    const date = new Date(iso);
    return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
  };

  if (z.label === 'main') {
    onboardWhenSignedIn((done) => {
      log(`onboarded ${done.ok ? 'ok' : done.error}`);
      invoke('create_task_local', { title: TITLE, projectId: null, blockId: null, estimateMinutes: null }).then((made) => {
        if (!made.ok) return log(`task ${made.error}`);
        invoke('schedule_task_local', { id: made.value.id, plannedDate: today(), startTime: at(10), endTime: at(11), status: 'todo' })
          .then((planned) => log(`task ${planned.ok ? 'stored' : planned.error}`));
      });
    });
    return;
  }
  if (z.label !== 'dashboard') return;

  const painted = (done) => requestAnimationFrame(() => requestAnimationFrame(guarded(done)));
  let stored = null;
  const watchSlot = () => {
    setInterval(() => {
      invoke('get_tasks_local', {}).then((r) => {
        const task = r.ok ? r.value.find((t) => t.title === TITLE) : null;
        const slot = task && task.start_time && task.end_time ? `${clock(task.start_time)}-${clock(task.end_time)}` : 'none';
        if (slot !== stored) {
          stored = slot;
          log(`slot ${slot}`);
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
        const task = r.ok ? r.value.find((t) => t.title === TITLE && t.start_time) : null;
        if (!task) return;
        ready = true;
        clearInterval(waitTask);
        send({ kind: 'emit', event: 'dashboard:navigate', target: 'dashboard', payload: 'calendar' });
        const card = () => [...document.querySelectorAll('.plan-card[data-plan-id]')].find((c) => c.getAttribute('data-plan-id') === task.id);
        const hours = () => document.querySelectorAll('.cal-hour');
        poll(() => card() && hours().length > 1 && card(), (element) => painted(() => {
          element.scrollIntoView({ block: 'center' });
          painted(() => {
            const box = element.getBoundingClientRect();
            const [first, second] = hours();
            const hour = second.getBoundingClientRect().top - first.getBoundingClientRect().top;
            log(`plan ${JSON.stringify({ x: Math.round(box.left + 40), y: Math.round(box.top + box.height / 2), hour: Math.round(hour) })}`);
            watchSlot();
          });
        }));
      });
    }, 200);
  });
})();
