#include "platform/linux/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace zendaro::linux_shell {

namespace {
// invoke(cmd, args) and shell(op, fields) answer promises settled by the native reply;
// listen(event, fn) answers its unlisten function; emit(event, target, payload) has no answer.
// The native side calls receive() with each reply and event.
constexpr const char* kScript = R"JS((() => {
  if (window.__ZENDARO__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zendaro;
  if (!handler) return;
  let nextId = 1;
  const pending = new Map();
  const listeners = new Map();
  const post = (message) => handler.postMessage(JSON.stringify(message));
  const call = (message) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    try { post(Object.assign({}, message, { id })); } catch (error) { pending.delete(id); reject(error); }
  });
  const bridge = {
    label: __LABEL__,
    invoke(cmd, args) { return call({ kind: 'invoke', cmd, args: args === undefined ? {} : args }); },
    shell(op, fields) { return call(Object.assign({}, fields || {}, { kind: 'shell', op })); },
    emit(event, target, payload) {
      post({ kind: 'emit', event, target: target == null ? null : target, payload: payload === undefined ? null : payload });
    },
    listen(event, fn) {
      let set = listeners.get(event);
      if (!set) { set = new Set(); listeners.set(event, set); }
      const entry = { fn };
      set.add(entry);
      post({ kind: 'listen', event });
      let active = true;
      return () => {
        if (!active) return;
        active = false;
        set.delete(entry);
        post({ kind: 'unlisten', event });
      };
    },
    receive(message) {
      if (!message || typeof message !== 'object') return;
      if (message.kind === 'reply') {
        const waiter = pending.get(message.id);
        if (!waiter) return;
        pending.delete(message.id);
        if (message.ok) waiter.resolve(message.value); else waiter.reject(message.error);
      } else if (message.kind === 'event') {
        const set = listeners.get(message.event);
        if (!set) return;
        for (const entry of Array.from(set)) {
          try { entry.fn(message.payload, message.event); } catch (error) { console.error(error); }
        }
      }
    },
  };
  Object.defineProperty(window, '__ZENDARO__', { value: Object.freeze(bridge), writable: false, configurable: false });
})();)JS";
}  // namespace

std::string bridge_script(const std::string& label) {
  std::string script = kScript;
  const std::string marker = "__LABEL__";
  script.replace(script.find(marker), marker.size(), nlohmann::json(label).dump());
  return script;
}

}  // namespace zendaro::linux_shell
