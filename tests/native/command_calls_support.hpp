#pragma once

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <string_view>

#include "lib/app_context.hpp"
#include "registry/registry.hpp"

namespace zendaro::test_support {

// A command run through the registry as the main window would send it; waits for the answer.
inline Outcome call(AppContext& app, std::string_view name, const nlohmann::json& args) {
  std::promise<Outcome> answer;
  auto future = answer.get_future();
  app.registry().dispatch(name, args, CommandContext{"main", &app},
                          [&answer](Outcome outcome) { answer.set_value(std::move(outcome)); });
  return future.get();
}

// The answer with its keys in the order the command wrote them; a failure fails the test.
inline nlohmann::ordered_json value_of(AppContext& app, std::string_view name, const nlohmann::json& args) {
  const Outcome outcome = call(app, name, args);
  EXPECT_TRUE(outcome) << name << " " << args << ": " << (outcome ? "" : outcome.error());
  return outcome ? *outcome : nlohmann::ordered_json();
}

// The error text; an answer fails the test.
inline std::string error_of(AppContext& app, std::string_view name, const nlohmann::json& args) {
  const Outcome outcome = call(app, name, args);
  EXPECT_FALSE(outcome) << name << " " << args << " answered " << (outcome ? outcome->dump() : "");
  return outcome ? "" : outcome.error();
}

}  // namespace zendaro::test_support
