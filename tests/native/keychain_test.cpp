#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fake/keychain.hpp"
#include "services/keychain.hpp"

using namespace zendaro;
using platform::KeychainFailure;
using platform::KeychainStage;
using platform::MemoryKeychain;
using namespace std::chrono_literals;

namespace {

// Short enough to keep the suite quick; the real limit has its own test.
constexpr auto kShortLimit = 150ms;

struct KeychainTest : ::testing::Test {
  std::shared_ptr<MemoryKeychain> fake = std::make_shared<MemoryKeychain>();

  std::optional<std::string> stored() const { return fake->peek(kKeychainService, kRefreshTokenAccount); }
};

}  // namespace

TEST_F(KeychainTest, StoresLoadsAndClearsOneItemUnderTheServiceAndAccount) {
  SessionKeychain keychain(fake);
  auto empty = keychain.load_refresh_token();
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->has_value());

  ASSERT_TRUE(keychain.store_refresh_token("first"));
  ASSERT_TRUE(keychain.store_refresh_token("second"));
  EXPECT_EQ(stored(), "second");
  EXPECT_EQ(fake->size(), 1u);
  auto loaded = keychain.load_refresh_token();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, "second");

  ASSERT_TRUE(keychain.clear_refresh_token());
  ASSERT_TRUE(keychain.clear_refresh_token()) << "clearing a missing item succeeds";
  EXPECT_EQ(fake->size(), 0u);
  EXPECT_FALSE(keychain.load_refresh_token().value().has_value());
}

TEST_F(KeychainTest, FailuresAreWordedByStepAndStage) {
  struct Case {
    KeychainStage stage;
    std::string load, store, clear;
  };
  const Case cases[] = {
      {KeychainStage::Entry, "keychain entry failed: bus gone", "keychain entry failed: bus gone",
       "keychain entry failed: bus gone"},
      {KeychainStage::Operation, "keychain load failed: bus gone", "keychain store failed: bus gone",
       "keychain clear failed: bus gone"},
  };
  for (const auto& c : cases) {
    SessionKeychain keychain(fake);
    fake->set_failure(KeychainFailure{c.stage, "bus gone"});
    EXPECT_EQ(keychain.load_refresh_token().error(), c.load);
    EXPECT_EQ(keychain.store_refresh_token("tok").error(), c.store);
    EXPECT_EQ(keychain.clear_refresh_token().error(), c.clear);
  }
}

TEST_F(KeychainTest, AStuckStoreTimesOutAtTheLimit) {
  SessionKeychain keychain(fake);  // the real 1.5 s limit
  fake->set_hung(true);
  const auto start = std::chrono::steady_clock::now();
  auto stored_answer = keychain.store_refresh_token("late");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(stored_answer.error(), "keychain store timed out");
  EXPECT_GE(waited, kKeychainTimeLimit);
  EXPECT_LT(waited, kKeychainTimeLimit + 3s);
  fake->release();
}

TEST_F(KeychainTest, AClearAfterATimedOutStoreStillWins) {
  ASSERT_TRUE(fake->write_password(kKeychainService, kRefreshTokenAccount, "signed-in"));
  SessionKeychain keychain(fake, std::string(kKeychainService), kShortLimit);
  fake->set_hung(true);
  EXPECT_EQ(keychain.store_refresh_token("late").error(), "keychain store timed out");
  // The store is still stuck inside the keychain; the sign-out clear queues behind it.
  EXPECT_EQ(keychain.clear_refresh_token().error(), "keychain clear timed out");
  fake->release();
  ASSERT_TRUE(fake->wait_for_calls(3));  // the direct write, the store, the clear
  // Both ran, in call order, so the token stays gone after sign-out. The clear may still be running
  // on a loaded machine past the short limit a load waits: a timed-out load is made again.
  auto loaded = keychain.load_refresh_token();
  for (int attempt = 0; attempt < 20 && !loaded; ++attempt) loaded = keychain.load_refresh_token();
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(KeychainTest, CallsRunInCallOrderAndAbandonedReadsAreDropped) {
  SessionKeychain keychain(fake, std::string(kKeychainService), kShortLimit);
  fake->set_hung(true);
  EXPECT_EQ(keychain.store_refresh_token("a").error(), "keychain store timed out");
  EXPECT_EQ(keychain.load_refresh_token().error(), "keychain load timed out");
  EXPECT_EQ(keychain.store_refresh_token("b").error(), "keychain store timed out");
  fake->release();
  // The two queued stores run first; on a loaded machine they can take longer than the short limit
  // the next load waits, so it is made once they are through.
  ASSERT_TRUE(fake->wait_for_calls(2));
  auto loaded = keychain.load_refresh_token();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, "b");
  // store a, store b, the last load; the load nobody waited for any more never reached the keychain.
  EXPECT_EQ(fake->calls(), 3);
}

TEST_F(KeychainTest, AKeychainStuckAtShutDownNeitherHoldsItUpNorLosesQueuedWrites) {
  {
    SessionKeychain keychain(fake, std::string(kKeychainService), kShortLimit);
    fake->set_hung(true);
    EXPECT_EQ(keychain.store_refresh_token("first").error(), "keychain store timed out");
    EXPECT_EQ(keychain.store_refresh_token("kept").error(), "keychain store timed out");
    // Leaving the scope destroys the worker while its step is still inside the keychain; if it
    // waited for that step, this test would never end.
  }
  fake->release();
  // The worker left behind finishes the queue on its own and lets go of the keychain.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (fake.use_count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(fake.use_count(), 1);
  EXPECT_EQ(stored(), "kept");
}
