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
