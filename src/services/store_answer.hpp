#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

// The local-store use cases answer the page's text directly: their fixed messages ("project not
// found") and SQLite's own message for a storage failure, both without a case prefix, as the
// pages match them.
template <class T>
using StoreAnswer = std::expected<T, std::string>;

inline std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }
inline std::unexpected<std::string> storage_failure(const Error& error) { return std::unexpected(error.message()); }

}  // namespace zendaro
