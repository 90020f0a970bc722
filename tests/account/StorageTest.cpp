// Records in stored settings: Base64 of the UTF-16LE JSON text, and the two error lines.
#include <gtest/gtest.h>

#include "account/AuthParams.hpp"
#include "account/Storage.hpp"
#include "protocol/backend/Base64.hpp"
#include "support/QuietConfig.hpp"

namespace {

using GameFramework::Storage;
using Quorvel::AuthParams;

// ASCII text takes two bytes per character, the character first and then a zero: the 10 characters
// of the sample become 20 bytes.
TEST(StorageTest, TheEncodedFormIsBase64OfUtf16LittleEndianJson) {
  const std::string encoded = Storage::ToEncodedJSON(R"({"type":2})");
  const auto bytes = protocol::backend::DecodeBase64(encoded);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 2 * std::string(R"({"type":2})").size());
  for (size_t i = 0; i < bytes->size(); i += 2) {
    EXPECT_EQ((*bytes)[i], R"({"type":2})"[i / 2]);
    EXPECT_EQ((*bytes)[i + 1], '\0');
  }
  // Beyond ASCII: a two-unit character and one outside the basic plane come back whole.
  for (std::string text : {std::string("{\"n\":\"Ömer\"}"), std::string("{\"n\":\"\xF0\x9F\x98\x80\"}")})
    EXPECT_EQ(Storage::FromEncodedJSON(Storage::ToEncodedJSON(text)), text);
  EXPECT_FALSE(Storage::FromEncodedJSON("not base64!"));
  // Valid Base64, but its three bytes can't be split into two-byte units, so decoding gives
  // nothing instead of a cut-off text.
  EXPECT_FALSE(Storage::FromEncodedJSON(protocol::backend::EncodeBase64("odd")));
}

TEST(StorageTest, WriteAndReadARecordAndReportWhatIsMissingOrBroken) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  // Written with false as the last argument yet read back with true, which works because the
  // stored form is the same either way.
  EXPECT_TRUE(Storage::Write("#ap", AuthParams{2}, false));  // always stored encoded
  AuthParams read;
  ASSERT_TRUE(Storage::Read("#ap", read, true));
  EXPECT_EQ(read.Info(), 2);

  // A missing key has an error line of its own, which names the key.
  EXPECT_FALSE(Storage::Read("#none", read, true));
  EXPECT_TRUE(app.log.Contains("Storage : the given key's value pair does not exist! key:  #none"));
  app.prefs.SetString("#bad", "garbage");
  EXPECT_FALSE(Storage::Read("#bad", read, true));
  // Here the encoding is right and the JSON parses, but the record's field is absent. The read
  // still fails with the general error line, so callers must check the result before using the
  // record.
  app.prefs.SetString("#bad", Storage::ToEncodedJSON(R"({"other":1})"));
  EXPECT_FALSE(Storage::Read("#bad", read, true));
  EXPECT_EQ(app.log.Texts(engine::LogLevel::Error).back(), "Storage : operation failed while trying to read!");
}

}  // namespace
