// Outside input the core must answer with the error shape, and strings that look like SQL must be
// stored and read back unchanged.
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using nlohmann::json;
using pb::ErrorCode;

// Feeds the core bad or SQL-looking input and checks both how it is refused and what is kept.
// SetUp opens a test database for the storage named by the parameter, builds a CoreHarness on its
// url and logs in once, so that client calls carry a valid session ticket. Malformed bodies go out
// as raw text through Error, while the SQL-looking strings travel in typed requests and are
// compared with the answers. The final row counts need a database that starts empty.
class BackendInputTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    VANTRELL_NEED_DATABASE(*db);
    core = std::make_unique<CoreHarness>(db->url());
    ticket = core->Login("input-tester").sessionTicket;
  }
  // Posts a raw body that must be refused and returns the decoded error. The second character of
  // the path picks the credential: 's' as in /server/ sends the server credential, 'c' as in
  // /client/ an empty one. The reply is also parsed as JSON on its own, so a plain-text answer
  // fails here whatever DecodeError makes of it.
  pb::BackendError Error(const char* path, const std::string& body) {
    auto reply = core->Raw(path, body, ticket, path[1] == 's' ? kServerCredential : "");
    EXPECT_NE(reply.status, 200) << path << " " << body;
    EXPECT_NO_THROW(json::parse(reply.body)) << reply.body;
    return pb::DecodeError(reply.body, reply.status);
  }
  // Members are destroyed in reverse order, so the core goes before the database it runs on.
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<CoreHarness> core;
  std::string ticket;
};

TEST_P(BackendInputTest, MalformedJsonAndWrongTypesGetTheErrorShape) {
  struct Case {
    const char* path;
    std::string body;
  };
  // These 400 bytes of balanced brackets are valid JSON and far below 16 KiB, so neither syntax
  // nor size explains the refusal.
  const std::string nested = std::string(200, '[') + std::string(200, ']');
  // The bodies fail in different ways: broken JSON, a top level that is no object, a missing
  // customId, and values that must not be converted, such as "700" or 700.5 for a price.
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer. The last body holds
  // the byte 0xff, which never occurs in valid UTF-8.
  const Case cases[] = {
      {"/client/LoginWithCustomId", "{"},
      {"/client/LoginWithCustomId", "[]"},
      {"/client/LoginWithCustomId", "\"text\""},
      {"/client/LoginWithCustomId", R"({"titleId":"VANTRELL","customId":7})"},
      {"/client/LoginWithCustomId", R"({"titleId":"VANTRELL","customId":"x","createAccount":"yes"})"},
      {"/client/LoginWithCustomId", R"({"titleId":"VANTRELL","customId":"x","infoRequestParameters":[]})"},
      {"/client/LoginWithCustomId", R"({"titleId":"VANTRELL"})"},
      {"/client/LoginWithSignIn", R"({"titleId":"VANTRELL","serverAuthCode":{}})"},
      {"/client/LinkSignInAccount", R"({"serverAuthCode":"x","forceLink":1})"},
      {"/client/UpdateDisplayName", R"({"displayName":["a"]})"},
      {"/client/GetCatalogItems", R"({"catalogVersion":1.0})"},
      {"/client/PurchaseItem", R"({"catalogVersion":"1.0","itemId":"blood","virtualCurrency":"VC","price":"700"})"},
      {"/client/PurchaseItem", R"({"catalogVersion":"1.0","itemId":"blood","virtualCurrency":"VC","price":700.5})"},
      {"/client/PurchaseItem",
       R"({"catalogVersion":"1.0","itemId":"blood","virtualCurrency":"VC","price":18446744073709551615})"},
      {"/client/UpdatePlayerStatistics", R"({"statistics":{"HighScore":1}})"},
      {"/client/UpdatePlayerStatistics", R"({"statistics":[{"statisticName":"HighScore","value":true}]})"},
      {"/client/UpdatePlayerStatistics", R"({"statistics":[5]})"},
      {"/client/GetLeaderboard", R"({"statisticName":"HighScore","maxResultsCount":"50"})"},
      {"/client/GetLeaderboardAroundPlayer", R"({"statisticName":null})"},
      {"/client/RedeemStoreReceipt", R"({"receipt":1,"signature":2})"},
      {"/server/AddUserVirtualCurrency", R"({"playerId":"1","virtualCurrency":"VC","amount":"5"})"},
      {"/server/AuthenticateSessionTicket", R"({"sessionTicket":false})"},
      {"/client/GetServerTime", nested},
      {"/client/GetServerTime", std::string("{\"a\":\"\xff\"}")},
  };
  for (const auto& c : cases) {
    const auto e = Error(c.path, c.body);
    EXPECT_TRUE(e.Is(ErrorCode::InvalidRequest)) << c.path << " " << c.body << " -> " << e.Report();
    EXPECT_FALSE(e.message.empty());
  }
  EXPECT_TRUE(Error("/client/NoSuchThing", "{}").Is(ErrorCode::UnknownOperation));
  // 16385 bytes, one over 16 KiB. Blanks alone are not valid JSON either, so RequestTooLarge shows
  // that size is judged before the text is parsed.
  EXPECT_TRUE(Error("/client/GetServerTime", std::string(16 * 1024 + 1, ' ')).Is(ErrorCode::RequestTooLarge));
  // Unknown fields are ignored, so newer clients keep working.
  EXPECT_EQ(core->Raw("/client/GetServerTime", R"({"future":[1,2,3]})", ticket).status, 200);
}

TEST_P(BackendInputTest, SqlLookingStringsAreStoredAndReadBackUnchanged) {
  const std::string nasty[] = {
      "'; DROP TABLE players; --",
      "\" OR 1=1 --",
      "Robert'); DELETE FROM ledger;--",
      "a\\b%_?$1;",
  };
  for (const auto& s : nasty) {
    // As a custom id: the same account again on the second login.
    const auto first = core->Login(s);
    EXPECT_TRUE(first.newlyCreated);
    EXPECT_EQ(core->Login(s).playerId, first.playerId);
    // As a display name (those that fit the length rule).
    const auto name = core->Ok<pb::UpdateDisplayNameResult>(
        "/client/UpdateDisplayName", pb::UpdateDisplayNameRequest{s.substr(0, 25)}, first.sessionTicket);
    // A new login reports the stored name, and the next check compares it with what was sent. Only
    // the 31-character Robert string is cut by substr(0, 25), to "Robert'); DELETE FROM led"; the
    // others have 25, 11 and 9 characters and go whole.
    EXPECT_EQ(core->Login(s).infoResultPayload.playerProfile->displayName, name.displayName);
    EXPECT_EQ(name.displayName, s.substr(0, 25));
    // As ids the catalog, statistics and store look up: refused as unknown, nothing else.
    EXPECT_TRUE(core->Fail("/client/PurchaseItem", pb::PurchaseItemRequest{"1.0", s, "VC", 0}, first.sessionTicket)
                    .Is(ErrorCode::ItemNotFound));
    EXPECT_TRUE(core->Fail("/client/PurchaseItem", pb::PurchaseItemRequest{s, "blood", "VC", 0}, first.sessionTicket)
                    .Is(ErrorCode::CatalogNotFound));
    EXPECT_TRUE(core->Fail("/client/PurchaseItem", pb::PurchaseItemRequest{"1.0", "blood", s, 700}, first.sessionTicket)
                    .Is(ErrorCode::WrongCurrency));
    EXPECT_TRUE(core->Fail("/client/GetCatalogItems", pb::GetCatalogItemsRequest{s}, first.sessionTicket)
                    .Is(ErrorCode::CatalogNotFound));
    EXPECT_TRUE(
        core->Fail("/client/UpdatePlayerStatistics", pb::UpdatePlayerStatisticsRequest{{{s, 1}}}, first.sessionTicket)
            .Is(ErrorCode::StatisticNotFound));
    EXPECT_TRUE(core->Fail("/client/GetLeaderboard", pb::GetLeaderboardRequest{s, 0, 50}, first.sessionTicket)
                    .Is(ErrorCode::StatisticNotFound));
    EXPECT_TRUE(core->Fail("/client/LinkSignInAccount", pb::LinkSignInAccountRequest{s, true}, first.sessionTicket)
                    .Is(ErrorCode::InvalidSignInCode));
    EXPECT_TRUE(
        core->Fail("/client/ValidateSession", pb::ValidateSessionRequest{}, s).Is(ErrorCode::InvalidSessionTicket));
    EXPECT_TRUE(core->Fail("/server/AddUserVirtualCurrency", pb::AddUserVirtualCurrencyRequest{s, "VC", 1})
                    .Is(ErrorCode::AccountNotFound));
    // As a store order id and a sign-in subject: stored, and the replay still recognised.
    const std::string payload = pb::StoreReceipt::MakePayload({s, "coin_500", 1});
    // The signature covers the payload text, so the same string must be signed and sent. The
    // receipt is then sent twice unchanged to provoke the replay refusal.
    pb::RedeemStoreReceiptRequest receipt{payload, pb::StoreReceipt::Sign(StoreKeys().secretKey, payload)};
    EXPECT_EQ(
        core->Ok<pb::RedeemStoreReceiptResult>("/client/RedeemStoreReceipt", receipt, first.sessionTicket).orderId, s);
    EXPECT_TRUE(
        core->Fail("/client/RedeemStoreReceipt", receipt, first.sessionTicket).Is(ErrorCode::ReceiptAlreadyRedeemed));
    pb::LoginWithSignInRequest signIn{"VANTRELL", true, core->SignInCode(s), {false, false, true, false, false}};
    const auto signedIn = core->Ok<pb::LoginResult>("/client/LoginWithSignIn", signIn);
    signIn.serverAuthCode = core->SignInCode(s);
    EXPECT_EQ(core->Ok<pb::LoginResult>("/client/LoginWithSignIn", signIn).playerId, signedIn.playerId);
  }
  // Every table is still there and whole.
  core->service.store().database().Transact([](sb::SqlTransaction& tx) {
    // One account from SetUp plus 4 strings times 2 accounts (custom id and sign-in) makes 9. The
    // ledger has 4 rows, one for each string's redeemed receipt; refused purchases, grants and
    // replays must leave none.
    EXPECT_EQ(tx.Exec("SELECT COUNT(*) FROM players").Int(0, 0), 9);
    EXPECT_EQ(tx.Exec("SELECT COUNT(*) FROM ledger").Int(0, 0), 4);
  });
}

// Runs each test once per storage. The parameter becomes the end of the test name, so a new value
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Storage, BackendInputTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace backendtest
