#pragma once

#include <memory>
#include <string>

#include "database/clock_vfs.hpp"
#include "database/shared_connection.hpp"
#include "models/user.hpp"
#include "repositories/user_repository.hpp"
#include "store_test_support.hpp"

namespace zendaro::test {

// A migrated profile database behind one shared connection, as commands get it; with a clock, its
// SQLite "now" (the triggers' stamps) reads that clock, as the app's store does.
class ProfileDb {
 public:
  explicit ProfileDb(const Clock* clock = nullptr) {
    db::ClockVfsHandle vfs;
    if (clock != nullptr) {
      auto registered = db::ClockVfs::register_for(*clock);
      EXPECT_TRUE(registered.has_value()) << (registered ? "" : registered.error().display());
      if (registered) vfs = *registered;
    }
    auto db = open_file(home_.root() / "data.db", vfs);
    {
      log::Capture quiet;
      auto ran = db::run_migrations_for(db, false, false);
      EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().display());
    }
    shared_ = std::make_shared<db::SharedConnection>(std::move(db));
  }

  db::SharedConnection& shared() { return *shared_; }
  const db::ConnectionHandle& handle() const { return shared_; }
  const TempHome& home() const { return home_; }

  // Runs fn with the connection held.
  template <class F>
  auto with(F&& fn) {
    auto guard = shared_->lock();
    EXPECT_TRUE(guard.has_value());
    return fn(**guard);
  }

  UserProfile add_profile(std::string name, std::optional<std::string> email = std::nullopt,
                          time::Timestamp created = time::now()) {
    UserProfile profile = UserProfile::new_profile(std::move(name), std::move(email), "UTC", created);
    return with([&](db::SqliteConnection& c) {
      auto made = user_repository::create(c, profile);
      EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().display());
      return profile;
    });
  }

 private:
  TempHome home_;
  db::ConnectionHandle shared_;
};

}  // namespace zendaro::test
