/*
 * Pins the text and kind of the error type. The first test goes through the factory functions and
 * their prefixes, the second through the conversions from SQLite, JSON and errno failures, whose
 * own wording must survive behind the prefix.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "errors/error.hpp"

using namespace zendaro;

TEST(ErrorTest, DisplayTextsOfEveryCase) {
  struct Case {
    Error error;
    const char* text;
  } cases[] = {
      {Error::database("disk I/O error"), "Database error: disk I/O error"},
      {Error::io("No such file or directory"), "IO error: No such file or directory"},
      {Error::serialization("bad json"), "Serialization error: bad json"},
      {Error::not_found("User x"), "Not found: User x"},
      {Error::validation("name is empty"), "Validation error: name is empty"},
      {Error::internal("Active profile database not initialized"),
       "Internal error: Active profile database not initialized"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

TEST(ErrorTest, ConversionsKeepTheLibraryText) {
  const Error db = Error::from_sqlite(19, "UNIQUE constraint failed: projects.id");
  EXPECT_EQ(db.kind(), ErrorKind::Database);
  // The numeric code is kept beside the message and does not appear in the displayed text.
  EXPECT_EQ(db.sqlite_code(), 19);
  EXPECT_EQ(db.display(), "Database error: UNIQUE constraint failed: projects.id");

  try {
    auto parsed = nlohmann::json::parse("{nope");
    (void)parsed;
    // Reached only if the malformed text parses, since otherwise the exception has already left
    // the block.
    FAIL() << "parse should throw";
  } catch (const nlohmann::json::exception& e) {
    const Error json = Error::from_json(e);
    EXPECT_EQ(json.kind(), ErrorKind::Serialization);
    // Compared with `what()` instead of a literal, because the wording belongs to the JSON library
    // and may change with it.
    EXPECT_EQ(json.display(), std::string("Serialization error: ") + e.what());
  }

  const Error io = Error::from_errno(ENOENT);
  EXPECT_EQ(io.kind(), ErrorKind::Io);
  EXPECT_EQ(io.display(), "IO error: No such file or directory");
}
