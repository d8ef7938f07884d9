#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace zendaro {

// Absent values answer as JSON null, never as a missing key.
template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace zendaro
