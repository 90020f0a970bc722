// Fuzzes what the backend takes from outside: the first byte picks an operation, the rest is its
// body. Each input is decoded as that operation's request, decoded as every answer a client reads,
// and handled by a whole server core (in-memory SQLite) with a valid session, so no request can
// crash either side.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SeedCorpus.hpp"
#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "server/backend/BackendService.hpp"

namespace {

using namespace protocol::backend;
using server::backend::BackendConfig;
using server::backend::BackendService;

// BackendException is the decoder's normal refusal of a bad body and is swallowed here. Any other
// exception escapes the target and ends the run as a crash.
template <class T>
void TryDecode(std::string_view body) {
  try {
    (void)DecodeBody<T>(body);
  } catch (const BackendException&) {
  }
}

// The body goes through each decoder whatever operation the first byte picked. DecodeError sits
// outside TryDecode, so even a BackendException from it would count as a crash.
void DecodeAll(std::string_view body) {
  TryDecode<LoginWithCustomIdRequest>(body);
  TryDecode<LoginWithSignInRequest>(body);
  TryDecode<LoginResult>(body);
  TryDecode<PurchaseItemRequest>(body);
  TryDecode<PurchaseItemResult>(body);
  TryDecode<UpdatePlayerStatisticsRequest>(body);
  TryDecode<GetLeaderboardResult>(body);
  TryDecode<GetCatalogItemsResult>(body);
  TryDecode<GetUserInventoryResult>(body);
  TryDecode<RedeemStoreReceiptRequest>(body);
  TryDecode<AddUserVirtualCurrencyRequest>(body);
  (void)DecodeError(body, 400);
}

// Built once and kept for the whole run, so whatever the service stores for one input is still
// there for the next.
struct Fixture {
  std::unique_ptr<BackendService> service;
  std::string ticket;
  Fixture() {
    // The login below must name the same titleId, and the target passes the same serverCredential
    // for server operations. The rate limits are huge so that a fast run is not throttled.
    BackendConfig config = BackendConfig::Parse(R"({
          "titleId": "FUZZ",
          "catalogs": {"1.0": [{"itemId": "blood", "itemClass": "ak47", "price": 5}, {"itemId": "vc_dg", "itemClass": "100"}]},
          "titleData": {"daily_time": "6"},
          "storeProducts": {"coin_500": 500},
          "statistics": {"HighScore": {"reset": "never"}, "Montly": {"reset": "monthly"}},
          "limits": {"ratePerSecond": 1000000000, "rateBurst": 1000000000},
          "secrets": {"serverCredential": "fuzz-credential", "signInSecret": "fuzz-secret", "idPepper": "p"}
        })");
    service = std::make_unique<BackendService>(std::move(config), server::backend::OpenDatabase("sqlite::memory:"));
    // The in-memory database starts empty, so the login has to create its account.
    auto reply = service->Handle(
        BackendCall{"/client/LoginWithCustomId", R"({"titleId":"FUZZ","createAccount":true,"customId":"f"})"});
    // A reply that is not a LoginResult throws out of the constructor, so a broken setup stops the
    // run instead of fuzzing without a session.
    ticket = DecodeBody<LoginResult>(reply.body).sessionTicket;
  }
};

// One well-formed request per operation, so that a run without a corpus starts past the JSON syntax.
const char* const kSeeds[] = {
    R"({"titleId":"FUZZ","createAccount":true,"customId":"x","infoRequestParameters":{"getUserInventory":true,"getPlayerProfile":true,"getTitleData":true}})",
    R"({"titleId":"FUZZ","createAccount":true,"serverAuthCode":"v1.eyJzdWIiOiJhIn0.AAAA"})",
    R"({"serverAuthCode":"v1.a.b","forceLink":true})",
    R"({"displayName":"  Fuzzy  "})",
    R"({"catalogVersion":"1.0"})",
    R"({})",
    R"({})",
    R"({"catalogVersion":"1.0","itemId":"blood","virtualCurrency":"VC","price":5})",
    R"({"statistics":[{"statisticName":"HighScore","value":3},{"statisticName":"Montly","value":3}]})",
    R"({"statisticName":"HighScore","startPosition":0,"maxResultsCount":50})",
    R"({"statisticName":"Montly","maxResultsCount":1})",
    R"({})",
    R"({"receipt":"{\"orderId\":\"o\",\"productId\":\"coin_500\"}","signature":"AAAA"})",
    R"({"sessionTicket":"abc"})",
    R"({"playerId":"0000000000000001","virtualCurrency":"VC","amount":5})",
    R"({})",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Each seed's first byte picks its operation.
  const auto ops = Operations();
  std::vector<std::string> seeds;
  // Entry i of kSeeds must be a body for entry i of Operations(), so a change of order there needs
  // the same change here. Seed 7 is the byte 7 followed by the purchase body, and the target reads
  // it back as ops[7].
  for (std::size_t i = 0; i < ops.size() && i < std::size(kSeeds); ++i)
    seeds.push_back(std::string(1, static_cast<char>(i)) + kSeeds[i]);
  fuzz_support::UseSeedCorpus(argc, argv, "fuzz_backend_request", seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  // An empty input has no operation byte, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const auto ops = Operations();
  // The remainder maps any byte to an operation: with 16 of them, byte 18 would pick index 2.
  const auto& op = ops[data[0] % ops.size()];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  DecodeAll(body);
  BackendCall call{std::string(op.path), body, fixture.ticket, op.access == Access::Server ? "fuzz-credential" : ""};
  const BackendReply reply = fixture.service->Handle(call);
  // Every refusal must carry a body that the client's error decoder can take without throwing.
  if (reply.status != 200) (void)DecodeError(reply.body, reply.status);
  return 0;
}
