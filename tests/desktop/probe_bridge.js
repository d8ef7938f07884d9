// Put in front of each probe script by the desktop tests. It speaks the bridge protocol beside
// the page's own adapter, with ids of its own: both hear every message from the native side.
// Probes loaded into one page share its bridge: a second wrapper would take the page's handler away from the first.
function zendaroProbeBridge(z, { firstId = 1000000000, post = (text) => z.postMessage(text) } = {}) {
  if (z.zendaroProbe) return z.zendaroProbe;
  let appHandler = z.onMessage;
  const pending = new Map();
  const listeners = new Map();
  let nextId = firstId;
  Object.defineProperty(z, 'onMessage', {
    configurable: true,
    get: () => (text) => {
      const message = JSON.parse(text);
      if (message.kind === 'reply' && pending.has(message.id)) {
        const done = pending.get(message.id);
        pending.delete(message.id);
        done(message);
        return;
      }
      if (message.kind === 'event') for (const fn of listeners.get(message.event) || []) fn(message.payload);
      if (typeof appHandler === 'function') appHandler(text);
    },
    set: (fn) => { appHandler = fn; },
  });
  const send = (message) => new Promise((done) => {
    const id = nextId++;
    pending.set(id, done);
    post(JSON.stringify({ ...message, id }));
  });
  const invoke = (cmd, args) => send({ kind: 'invoke', cmd, args });
  const listen = (event, fn) => {
    listeners.set(event, [...(listeners.get(event) || []), fn]);
    post(JSON.stringify({ kind: 'listen', event }));
  };
  z.zendaroProbe = { send, invoke, listen };
  return z.zendaroProbe;
}

// What the page probes share beside the bridge: a line in the widget log under the page's label,
// a step that says in the log when it throws (so the test shows where the probe stopped), a poll
// until a check holds, and main's wait for the signed-in profile, which it then marks onboarded.
function zendaroProbeTools(z) {
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const guarded = (fn) => (...args) => {
    try {
      fn(...args);
    } catch (error) {
      log(`probe failed: ${error && error.message}`);
    }
  };
  const poll = (check, done, ms = 100) => {
    const timer = setInterval(guarded(() => {
      const value = check();
      if (value) {
        clearInterval(timer);
        done(value);
      }
    }), ms);
  };
  // then(reply) gets complete_onboarding's reply.
  const onboardWhenSignedIn = (then) => {
    let asked = false;
    const timer = setInterval(() => {
      if (asked) return;
      asked = true;
      invoke('get_current_user', {}).then((r) => {
        if (!r.ok || !r.value || !r.value.auth_user_id) {
          asked = false;
          return;
        }
        clearInterval(timer);
        invoke('complete_onboarding', { id: r.value.id, step: 'done' }).then(then);
      });
    }, 200);
  };
  return { log, guarded, poll, onboardWhenSignedIn };
}
