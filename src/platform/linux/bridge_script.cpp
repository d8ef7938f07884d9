#include "platform/linux/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace zendaro::platform {

namespace {
// The page's adapter speaks the bridge protocol itself; this object is only its transport:
// postMessage hands one message text to the native handler, and the native side calls
// onMessage with each reply or event text.
constexpr const char* kScript = R"JS((() => {
  if (window.__ZENDARO__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zendaro;
  if (!handler) return;
  const bridge = {
    postMessage(text) { handler.postMessage(String(text)); },
    onMessage: null,
    label: __LABEL__,
    platform: 'linux',
  };
  Object.defineProperty(window, '__ZENDARO__', { value: bridge, writable: false, configurable: false });
})();)JS";
}  // namespace

std::string delivery_script(const std::string& message_text) {
  // The text goes in as a string literal, so nothing in it is ever run as code.
  return "(function(b,t){if(b&&typeof b.onMessage==='function')b.onMessage(t);})(window.__ZENDARO__," +
         nlohmann::json(message_text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
}

const char* const kDeliveryBody =
    "const b = window.__ZENDARO__; if (b && typeof b.onMessage === 'function') b.onMessage(t);";

GVariant* delivery_arguments(const std::string& message_text) {
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  // The text goes in as a value, so nothing in it is ever run as code.
  if (g_utf8_validate(message_text.data(), static_cast<gssize>(message_text.size()), nullptr)) {
    g_variant_dict_insert_value(&args, "t", g_variant_new_string(message_text.c_str()));
  } else {
    gchar* valid = g_utf8_make_valid(message_text.data(), static_cast<gssize>(message_text.size()));
    g_variant_dict_insert_value(&args, "t", g_variant_new_take_string(valid));
  }
  return g_variant_dict_end(&args);
}

std::string bridge_script(const std::string& label) {
  std::string script = kScript;
  const std::string marker = "__LABEL__";
  script.replace(script.find(marker), marker.size(), nlohmann::json(label).dump());
  return script;
}

}  // namespace zendaro::platform
