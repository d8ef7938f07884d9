#pragma once

#include <memory>
#include <string>

#include "database/shared_connection.hpp"
#include "models/user.hpp"
#include "repositories/user_repository.hpp"
#include "store_test_support.hpp"

namespace zendaro::test {

// A migrated profile database behind one shared connection, as commands get it.
class ProfileDb {
 public:
  ProfileDb() {
    auto db = open_file(home_.root() / "data.db");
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
