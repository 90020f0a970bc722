// The backend's rules, in process, on SQLite and on PostgreSQL.
#include <fstream>
#include <sstream>
#include <thread>

#include "server/backend/BackendLimits.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;

// Sends requests to the backend through a harness and checks replies, error codes and stored
// state, once per storage engine named by the test parameter. SetUp opens a database first and
// then a harness on its address; Reopen swaps the harness for one with another config while the
// database keeps its rows. Time is the harness's own counter in microseconds, moved by hand, so
// expiry, gift intervals and rate limits are exact. Ok and Fail are used where the outcome is
// known, Raw where the status itself is examined. Tests that move currency end with a ledger
// check.
class BackendCoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    // Stands before the harness is built, which needs a working database address.
    VANTRELL_NEED_DATABASE(*db);
    core = std::make_unique<CoreHarness>(db->url());
  }
  void Reopen(sb::BackendConfig config) {
    // Dropped first, because the assignment alone would build the new harness while the old one
    // was still open on the same database. The clock belongs to the harness, so earlier advances
    // do not carry over and a test that needs them must move it again.
    core.reset();
    core = std::make_unique<CoreHarness>(db->url(), std::move(config));
  }
  // The caller states the price it believes in. The backend compares that with its catalogue, so
  // tests can pass a wrong one to provoke a refusal.
  pb::PurchaseItemRequest Buy(const std::string& item, std::int64_t price) { return {"1.0", item, "VC", price}; }

  // Every balance equals the sum of its ledger, and every kept purchase has its ledger entry.
  void ExpectLedgerConsistent() {
    core->service.store().database().Transact([](sb::SqlTransaction& tx) {
      // One statement fetches all the figures, so they describe the same moment. The columns are
      // id, balance, ledger sum, number of inventory rows and number of purchase entries. COALESCE
      // is needed because SUM over no rows is null: a player with an empty ledger must compare as
      // 0.
      auto r = tx.Exec(
          "SELECT p.id, p.vc_balance, COALESCE((SELECT SUM(delta) FROM ledger l WHERE l.player_id = p.id), 0), "
          "(SELECT COUNT(*) FROM inventory i WHERE i.player_id = p.id), "
          "(SELECT COUNT(*) FROM ledger l WHERE l.player_id = p.id AND l.reason = 'purchase') FROM players p");
      for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r.Int(i, 1), r.Int(i, 2)) << "player " << r.Int(i, 0);
        EXPECT_GE(r.Int(i, 1), 0);
        // Counts are compared per player. A daily gift leaves no inventory row, so its ledger
        // entry must not carry the purchase reason or this would fail.
        EXPECT_EQ(r.Int(i, 3), r.Int(i, 4)) << "player " << r.Int(i, 0);
      }
    });
  }

  // Declared before the harness so that it is destroyed after it: members go in reverse order, and
  // the harness is still using the database until then.
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<CoreHarness> core;
};

TEST_P(BackendCoreTest, FirstLoginCreatesTheAccountAndTheSecondFindsIt) {
  const auto first = core->Login("device-1");
  EXPECT_TRUE(first.newlyCreated);
  EXPECT_FALSE(first.sessionTicket.empty());
  const auto& p = first.infoResultPayload;
  // The parts of the payload are optional and are dereferenced below, so a missing one has to stop
  // the test here.
  ASSERT_TRUE(p.playerProfile && p.userInventory && p.userVirtualCurrency && p.playerStatistics && p.titleData);
  EXPECT_EQ(p.playerProfile->playerId, first.playerId);
  EXPECT_EQ(p.playerProfile->displayName, "");
  EXPECT_TRUE(p.userInventory->empty());
  EXPECT_EQ(p.userVirtualCurrency->at("VC"), 0);
  EXPECT_EQ(p.titleData->at("banner_full"), "on");
  EXPECT_EQ(p.titleData->at("daily_time"), "6");

  const auto second = core->Login("device-1");
  EXPECT_FALSE(second.newlyCreated);
  EXPECT_EQ(second.playerId, first.playerId);
  // The account is the same but the ticket is new: a login opens another session instead of
  // handing out the earlier one.
  EXPECT_NE(second.sessionTicket, first.sessionTicket);

  // Only what was asked for comes back.
  pb::LoginWithCustomIdRequest bare{"VANTRELL", true, "device-1", {}};
  // The empty last member asks for no extra information, unlike the harness's own login, which got
  // all the parts checked above.
  const auto third = core->Ok<pb::LoginResult>("/client/LoginWithCustomId", bare);
  EXPECT_FALSE(third.infoResultPayload.playerProfile || third.infoResultPayload.userInventory ||
               third.infoResultPayload.titleData);

  // With creation switched off an unknown id is an error, and no account appears as a side effect
  // of asking.
  EXPECT_TRUE(core->Fail("/client/LoginWithCustomId", pb::LoginWithCustomIdRequest{"VANTRELL", false, "nobody", {}})
                  .Is(ErrorCode::AccountNotFound));
  // The device id exists, yet the wrong title is refused.
  EXPECT_TRUE(core->Fail("/client/LoginWithCustomId", pb::LoginWithCustomIdRequest{"OTHER", true, "device-1", {}})
                  .Is(ErrorCode::TitleMismatch));
}

TEST_P(BackendCoreTest, SignInLoginAndForceLinkMoveTheIdentity) {
  const auto device = core->Login("device-A");
  pb::LoginWithSignInRequest signIn{"VANTRELL", true, core->SignInCode("gamer-7"), {false, false, true, false, false}};
  const auto signedIn = core->Ok<pb::LoginResult>("/client/LoginWithSignIn", signIn);
  EXPECT_TRUE(signedIn.newlyCreated);
  // Until they are linked, a device id and a sign-in identity lead to two separate accounts.
  EXPECT_NE(signedIn.playerId, device.playerId);

  // A code is good once.
  EXPECT_TRUE(core->Fail("/client/LoginWithSignIn", signIn).Is(ErrorCode::InvalidSignInCode));

  // The identity belongs to the other account: linking without force is refused, with force it moves.
  EXPECT_TRUE(core->Fail("/client/LinkSignInAccount", pb::LinkSignInAccountRequest{core->SignInCode("gamer-7"), false},
                         device.sessionTicket)
                  .Is(ErrorCode::LinkedAccountAlreadyClaimed));
  // After this the identity leads to the device's account. The login below confirms it by
  // returning that account's id with nothing newly created.
  core->Ok<pb::LinkSignInAccountResult>("/client/LinkSignInAccount",
                                        pb::LinkSignInAccountRequest{core->SignInCode("gamer-7"), true},
                                        device.sessionTicket);
  // A fresh code is minted for the same identity because each one works a single time.
  signIn.serverAuthCode = core->SignInCode("gamer-7");
  const auto after = core->Ok<pb::LoginResult>("/client/LoginWithSignIn", signIn);
  EXPECT_EQ(after.playerId, device.playerId);
  EXPECT_FALSE(after.newlyCreated);

  // Codes that are expired, too long-lived, forged or garbage are refused.
  const std::int64_t nowS = core->now.load() / 1000000;
  // In order: expired one second ago; valid for another 100000 seconds, almost 28 hours, which is
  // too long; signed with the wrong secret; the right outline with meaningless parts; no structure
  // at all. The same error code answers them all.
  for (const std::string& bad :
       {pb::SignInCode::Mint(kSignInSecret, "gamer-7", "", nowS - 1),
        pb::SignInCode::Mint(kSignInSecret, "gamer-7", "", nowS + 100000),
        pb::SignInCode::Mint("wrong-secret", "gamer-7", "", nowS + 60), std::string("v1.abc.def"), std::string("x")}) {
    signIn.serverAuthCode = bad;
    EXPECT_TRUE(core->Fail("/client/LoginWithSignIn", signIn).Is(ErrorCode::InvalidSignInCode)) << bad;
  }
}

TEST_P(BackendCoreTest, DisplayNamesAreTrimmedBoundedAndUniqueIgnoringCase) {
  const auto a = core->Login("a");
  const auto b = core->Login("b");
  struct Case {
    std::string raw;
    std::string stored;  // empty: InvalidName
  };
  // The length bounds are 3 and 25 characters, counted after trimming: three spaces, ab and three
  // spaces make 8 characters but leave 2. Several literals are split because a hex escape takes in
  // all the hex digits that follow it, so a c or B directly after one would become part of the
  // escape.
  const Case cases[] = {
      {"ab", ""},
      {"   ab   ", ""},
      {"abc", "abc"},
      {"  VOP12345 \t", "VOP12345"},
      {std::string(25, 'x'), std::string(25, 'x')},
      {std::string(26, 'x'), ""},
      {"\xc3\xa4\xc3\xb6\xc3\xbc", "\xc3\xa4\xc3\xb6\xc3\xbc"},  // three characters, six bytes
      {"ab\x01"
       "cd",
       ""},
      {"ab\xc2\x85"
       "cd",
       ""},  // a C1 control character
      // Look-alikes: invisible or direction-changing characters are refused, Unicode white space is
      // trimmed at the ends and one space inside.
      {"Bob\xe2\x80\xae", ""},  // U+202E right-to-left override
      {"\xef\xbb\xbf"
       "Bob",
       ""},  // U+FEFF byte-order mark
      {"Bo\xe2\x80\x8b"
       "b",
       ""},  // U+200B zero-width space
      {"Bo\xe2\x81\xa0"
       "b",
       ""},           // U+2060 word joiner
      {"Bo\tb", ""},  // a tab inside
      {"\xe3\x80\x80"
       "Bobby\xc2\xa0",
       "Bobby"},                             // ideographic and no-break spaces at the ends
      {"Bo\xc2\xa0\xe2\x80\x83 b", "Bo b"},  // a run of white space inside
  };
  // All cases run on one account, so each accepted name replaces the one before it, and a refused
  // name needs no cleaning up.
  for (const auto& c : cases) {
    pb::UpdateDisplayNameRequest r{c.raw};
    if (c.stored.empty()) {
      EXPECT_TRUE(core->Fail("/client/UpdateDisplayName", r, a.sessionTicket).Is(ErrorCode::InvalidName)) << c.raw;
    } else {
      EXPECT_EQ(core->Ok<pb::UpdateDisplayNameResult>("/client/UpdateDisplayName", r, a.sessionTicket).displayName,
                c.stored);
    }
  }
  core->Ok<pb::UpdateDisplayNameResult>("/client/UpdateDisplayName", pb::UpdateDisplayNameRequest{"Sniper"},
                                        a.sessionTicket);
  // Uniqueness ignores case, so a name that differs only in capitals belongs to its first holder.
  EXPECT_TRUE(core->Fail("/client/UpdateDisplayName", pb::UpdateDisplayNameRequest{"sNIPER"}, b.sessionTicket)
                  .Is(ErrorCode::NameNotAvailable));
  // The same name in other white space or in full-width letters is taken too.
  for (const std::string& lookAlike :
       {std::string("Sniper\xc2\xa0"),
        std::string("\xe3\x80\x80"
                    "Sniper"),
        std::string("\xef\xbc\xb3\xef\xbd\x8e\xef\xbd\x89\xef\xbd\x90\xef\xbd\x85\xef\xbd\x92")})
    EXPECT_TRUE(core->Fail("/client/UpdateDisplayName", pb::UpdateDisplayNameRequest{lookAlike}, b.sessionTicket)
                    .Is(ErrorCode::NameNotAvailable))
        << lookAlike;
  // The holder may change its own name's case.
  core->Ok<pb::UpdateDisplayNameResult>("/client/UpdateDisplayName", pb::UpdateDisplayNameRequest{"SNIPER"},
                                        a.sessionTicket);
  // The name comes back as last typed: case is ignored when names are compared but kept when they
  // are stored.
  EXPECT_EQ(core->Login("a").infoResultPayload.playerProfile->displayName, "SNIPER");
}

TEST_P(BackendCoreTest, CatalogListsTheSkinsAndTheGift) {
  const auto a = core->Login("a");
  const auto cat = core->Ok<pb::GetCatalogItemsResult>("/client/GetCatalogItems", pb::GetCatalogItemsRequest{"1.0"},
                                                       a.sessionTicket);
  // 7, 1, 2 and 8 skins make 18, and the gift is the nineteenth. Adding a skin means changing this
  // number and the count of its class below.
  ASSERT_EQ(cat.catalog.size(), 19u);
  // Counted in the order of the class names inside the loop, not in the order of the weapon table.
  int perClass[4] = {};
  for (const auto& item : cat.catalog) {
    // Handled apart because it is free: the check below requires a price above 0 for the skins.
    if (item.itemId == "vc_dg") {
      EXPECT_EQ(item.itemClass, "100");
      EXPECT_EQ(item.virtualCurrencyPrices.at("VC"), 0);
      continue;
    }
    EXPECT_GT(item.virtualCurrencyPrices.at("VC"), 0) << item.itemId;
    const std::string classes[] = {"ak47", "aug", "famas", "m4a1"};
    // The comparison adds 1 or 0. An item of some other class would be counted nowhere and leave
    // the sums short.
    for (int i = 0; i < 4; ++i) perClass[i] += item.itemClass == classes[i];
  }
  EXPECT_EQ(perClass[0], 7);
  EXPECT_EQ(perClass[1], 1);
  EXPECT_EQ(perClass[2], 2);
  EXPECT_EQ(perClass[3], 8);
  EXPECT_TRUE(core->Fail("/client/GetCatalogItems", pb::GetCatalogItemsRequest{"2.0"}, a.sessionTicket)
                  .Is(ErrorCode::CatalogNotFound));
}

TEST_P(BackendCoreTest, PurchaseChecksPriceFundsAndItem) {
  const auto a = core->Login("buyer");
  // Enough for the 700 skin but not for the one at 1200, so both outcomes come from the same
  // balance.
  core->Grant(a.playerId, 1000);
  EXPECT_TRUE(
      core->Fail("/client/PurchaseItem", Buy("anubis", 1200), a.sessionTicket).Is(ErrorCode::InsufficientFunds));
  // Pins the number as well as the name, so renumbering the error codes fails here.
  EXPECT_EQ(core->Fail("/client/PurchaseItem", Buy("anubis", 1200), a.sessionTicket).code, 1059);
  // The player could afford a price of 1. It is refused because it differs from the catalogue's,
  // so a client cannot name its own price.
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", Buy("anubis", 1), a.sessionTicket).Is(ErrorCode::PriceMismatch));
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", Buy("no-such-skin", 10), a.sessionTicket).Is(ErrorCode::ItemNotFound));
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", pb::PurchaseItemRequest{"1.0", "blood", "GOLD", 700}, a.sessionTicket)
                  .Is(ErrorCode::WrongCurrency));
  // Five refusals have gone by and the balance is untouched: a failed purchase takes nothing.
  EXPECT_EQ(core->Balance(a.sessionTicket), 1000);

  const auto bought = core->Ok<pb::PurchaseItemResult>("/client/PurchaseItem", Buy("blood", 700), a.sessionTicket);
  ASSERT_EQ(bought.items.size(), 1u);
  EXPECT_EQ(bought.items[0].itemId, "blood");
  EXPECT_EQ(bought.items[0].itemClass, "ak47");
  EXPECT_EQ(bought.items[0].unitPrice, 700);
  // 1000 granted less 700 spent.
  EXPECT_EQ(bought.balance, 300);
  const auto inv =
      core->Ok<pb::GetUserInventoryResult>("/client/GetUserInventory", pb::GetUserInventoryRequest{}, a.sessionTicket);
  ASSERT_EQ(inv.inventory.size(), 1u);
  EXPECT_EQ(inv.inventory[0].itemId, "blood");
  EXPECT_EQ(inv.virtualCurrency.at("VC"), 300);
  // The purchase must also show in the payload of a later login, not just in the inventory call.
  EXPECT_EQ(core->Login("buyer").infoResultPayload.userInventory->size(), 1u);
  ExpectLedgerConsistent();
}

TEST_P(BackendCoreTest, FiftyConcurrentPurchasesSpendExactlyWhatTheBalanceCovers) {
  const auto a = core->Login("rush");
  // 3999 coins: seven purchases cost 3500, and an eighth would need 4000, one more than there is.
  // Two purchases that read the same balance and both spent it would show as an eighth success.
  core->Grant(a.playerId, 7 * 500 + 499);
  // Atomic because fifty threads count into them at once.
  std::atomic<int> ok{0}, poor{0}, other{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&] {
      // Raw gives back the reply whatever it is, so a refusal can be counted here as an expected
      // outcome.
      auto reply = core->Raw("/client/PurchaseItem", pb::EncodeBody(Buy("grafiti", 500)), a.sessionTicket);
      if (reply.status == 200)
        ++ok;
      else if (pb::DecodeError(reply.body, reply.status).Is(ErrorCode::InsufficientFunds))
        ++poor;
      else
        ++other;
    });
  }
  // The threads use the login and the counters by reference, so they have to end before the totals
  // are read and before those go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 7);
  // The 43 are the remaining purchases out of 50, each with the proper refusal.
  EXPECT_EQ(poor.load(), 43);
  // A clash between transactions has to be settled inside the backend. If it reached the client as
  // some other error, it would be counted here.
  EXPECT_EQ(other.load(), 0);
  // The same skin was bought seven times: owning one does not block another, and each has its own
  // ledger entry.
  EXPECT_EQ(core->Balance(a.sessionTicket), 499);
  ExpectLedgerConsistent();
}

TEST_P(BackendCoreTest, DailyGiftIsGrantedOncePerInterval) {
  const auto a = core->Login("gifted");
  // The gift goes through the purchase call, at a price of 0.
  pb::PurchaseItemRequest gift{"1.0", "vc_dg", "VC", 0};
  const auto first = core->Ok<pb::PurchaseItemResult>("/client/PurchaseItem", gift, a.sessionTicket);
  ASSERT_EQ(first.items.size(), 1u);
  EXPECT_EQ(first.items[0].itemId, "vc_dg");
  EXPECT_EQ(first.items[0].itemClass, "100");
  // Claiming brings 100 coins at once, with no earlier claim needed.
  EXPECT_EQ(first.balance, 100);
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", gift, a.sessionTicket).Is(ErrorCode::GiftNotReady));
  // Six hours less one microsecond, so the claim just before the boundary is still refused. The
  // next step of 1 reaches the interval exactly and is accepted, which shows that the end of the
  // interval already counts.
  core->now += 6LL * 3600 * 1000000 - 1;
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", gift, a.sessionTicket).Is(ErrorCode::GiftNotReady));
  core->now += 1;
  EXPECT_EQ(core->Ok<pb::PurchaseItemResult>("/client/PurchaseItem", gift, a.sessionTicket).balance, 200);
  // The gift is coins, not an item to keep.
  EXPECT_TRUE(
      core->Ok<pb::GetUserInventoryResult>("/client/GetUserInventory", pb::GetUserInventoryRequest{}, a.sessionTicket)
          .inventory.empty());

  // The interval follows the title data.
  auto config = TestConfig();
  // The value is text, like the other title data. The first part of this test ran with the
  // configured 6.
  config.titleData["daily_time"] = "24";
  Reopen(config);
  // Twelve hours would do for the earlier interval of 6 but falls short of 24.
  core->now += 12LL * 3600 * 1000000;
  // The same device id finds the same account in the kept database, so its earlier claims still
  // count. The new login supplies a ticket for the reopened backend.
  const auto b = core->Login("gifted");
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", gift, b.sessionTicket).Is(ErrorCode::GiftNotReady));
  ExpectLedgerConsistent();
}

TEST_P(BackendCoreTest, AnUnusableGiftIntervalFallsBackToTheDefault) {
  // Out-of-range intervals used to overflow the claim's time arithmetic.
  for (const char* hours : {"inf", "1e300", "nan", "-3", "six"}) {
    auto config = TestConfig();
    config.titleData["daily_time"] = hours;
    // Unusable text must not keep the backend from starting; the interval is replaced when gifts
    // are claimed.
    Reopen(config);
    // An account of its own for each value: the database outlives Reopen, and a claim made in an
    // earlier round would otherwise block the first one here.
    const auto a = core->Login(std::string("gift-interval-") + hours);
    pb::PurchaseItemRequest gift{"1.0", "vc_dg", "VC", 0};
    EXPECT_EQ(core->Ok<pb::PurchaseItemResult>("/client/PurchaseItem", gift, a.sessionTicket).balance, 100) << hours;
    // Shows that the fallback is a real interval: a second claim at the same moment is refused, so
    // a bad value does not make the gift free to repeat.
    EXPECT_TRUE(core->Fail("/client/PurchaseItem", gift, a.sessionTicket).Is(ErrorCode::GiftNotReady)) << hours;
    // The default is six hours, and exactly that much is enough.
    core->now += 6LL * 3600 * 1000000;
    EXPECT_EQ(core->Ok<pb::PurchaseItemResult>("/client/PurchaseItem", gift, a.sessionTicket).balance, 200) << hours;
  }
}

TEST_P(BackendCoreTest, StatisticsSumAndTheMonthlyOneStartsOverEachMonth) {
  core->now = 1798761600LL * 1000000 - 3600LL * 1000000;  // 2026-12-31 23:00 UTC
  const auto a = core->Login("scorer");
  // Posts the same amount to both statistics, so any difference between them later comes from the
  // month alone.
  auto post = [&](std::int64_t v) {
    core->Ok<pb::UpdatePlayerStatisticsResult>("/client/UpdatePlayerStatistics",
                                               pb::UpdatePlayerStatisticsRequest{{{"HighScore", v}, {"Montly", v}}},
                                               a.sessionTicket);
  };
  // Reads the player's own row, since a board of one entry around the player holds just that. An
  // empty board gives -1, which no check expects.
  auto value = [&](const std::string& name) {
    const auto r = core->Ok<pb::GetLeaderboardResult>("/client/GetLeaderboardAroundPlayer",
                                                      pb::GetLeaderboardAroundPlayerRequest{name, 1}, a.sessionTicket);
    EXPECT_EQ(r.leaderboard.size(), 1u);
    return r.leaderboard.empty() ? -1 : r.leaderboard[0].statValue;
  };
  post(3);
  post(2);
  // Posts add up, 3 and then 2, and do not replace each other.
  EXPECT_EQ(value("HighScore"), 5);
  EXPECT_EQ(value("Montly"), 5);
  const auto stats = *core->Login("scorer").infoResultPayload.playerStatistics;
  EXPECT_EQ(stats.size(), 2u);

  // Two hours cross midnight into January. The session lasts longer than that, so the same ticket
  // still works.
  core->now += 2 * 3600LL * 1000000;  // 2027-01-01 01:00 UTC
  EXPECT_EQ(value("HighScore"), 5);
  // Reads 0 before anything is posted in the new month: the reset does not wait for a write.
  EXPECT_EQ(value("Montly"), 0);
  post(1);
  // 5 and 1 for the lasting total, while the monthly one below starts from 0 and shows the 1
  // alone.
  EXPECT_EQ(value("HighScore"), 6);
  EXPECT_EQ(value("Montly"), 1);

  EXPECT_TRUE(
      core->Fail("/client/UpdatePlayerStatistics", pb::UpdatePlayerStatisticsRequest{{{"Nope", 1}}}, a.sessionTicket)
          .Is(ErrorCode::StatisticNotFound));
  // Totals can only grow through posts, so a negative amount is refused and not subtracted.
  EXPECT_TRUE(core->Fail("/client/UpdatePlayerStatistics", pb::UpdatePlayerStatisticsRequest{{{"HighScore", -1}}},
                         a.sessionTicket)
                  .Is(ErrorCode::InvalidRequest));
  // Refused by the configured limit on a posted value, the one that the largest amount test
  // raises.
  EXPECT_TRUE(core->Fail("/client/UpdatePlayerStatistics", pb::UpdatePlayerStatisticsRequest{{{"HighScore", 100001}}},
                         a.sessionTicket)
                  .Is(ErrorCode::InvalidRequest));
}

TEST_P(BackendCoreTest, LeaderboardTopFiftyAndAroundPlayerOrderTiesByWhoReachedFirst) {
  // Kept in login order, so the index doubles as the expected rank below.
  std::vector<pb::LoginResult> players;
  for (int i = 0; i < 60; ++i) {
    players.push_back(core->Login("ranked-" + std::to_string(i)));
    core->Ok<pb::UpdateDisplayNameResult>("/client/UpdateDisplayName",
                                          pb::UpdateDisplayNameRequest{"Player" + std::to_string(i)},
                                          players.back().sessionTicket);
  }
  // Players 0..59 post in order, values 100 - i/2 so pairs tie; the earlier poster of a pair ranks first.
  for (int i = 0; i < 60; ++i) {
    // Moves the clock before each post so that no two players reach their value at the same time;
    // the order within a tied pair depends on it.
    core->now += 1000;
    // Integer division makes the pairs: players 0 and 1 post 100, players 2 and 3 post 99, and so
    // on down to 71 for players 58 and 59.
    core->Ok<pb::UpdatePlayerStatisticsResult>("/client/UpdatePlayerStatistics",
                                               pb::UpdatePlayerStatisticsRequest{{{"HighScore", 100 - i / 2}}},
                                               players[i].sessionTicket);
  }
  // Player 1 catches up later with a +0 post: its reached time must not move.
  core->Ok<pb::UpdatePlayerStatisticsResult>("/client/UpdatePlayerStatistics",
                                             pb::UpdatePlayerStatisticsRequest{{{"HighScore", 0}}},
                                             players[1].sessionTicket);
  const auto top = core->Ok<pb::GetLeaderboardResult>(
      "/client/GetLeaderboard", pb::GetLeaderboardRequest{"HighScore", 0, 50}, players[0].sessionTicket);
  // Sixty players have posted and fifty were asked for, so the list has to be cut.
  ASSERT_EQ(top.leaderboard.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(top.leaderboard[i].playerId, players[i].playerId) << i;
    // Positions count from 0.
    EXPECT_EQ(top.leaderboard[i].position, i);
    EXPECT_EQ(top.leaderboard[i].statValue, 100 - i / 2);
    EXPECT_EQ(top.leaderboard[i].displayName, "Player" + std::to_string(i));
  }
  // Both members of the first pair, one from the middle, and the last player, whom the top fifty
  // leaves out.
  for (int i : {0, 1, 37, 59}) {
    const auto around = core->Ok<pb::GetLeaderboardResult>("/client/GetLeaderboardAroundPlayer",
                                                           pb::GetLeaderboardAroundPlayerRequest{"HighScore", 1},
                                                           players[i].sessionTicket);
    ASSERT_EQ(around.leaderboard.size(), 1u);
    EXPECT_EQ(around.leaderboard[0].playerId, players[i].playerId);
    EXPECT_EQ(around.leaderboard[0].position, i);
  }
  // A player with no value yet sees itself after everyone, at 0.
  const auto fresh = core->Login("unranked");
  const auto none = core->Ok<pb::GetLeaderboardResult>(
      "/client/GetLeaderboardAroundPlayer", pb::GetLeaderboardAroundPlayerRequest{"HighScore", 1}, fresh.sessionTicket);
  ASSERT_EQ(none.leaderboard.size(), 1u);
  // Sixty ranked players fill positions 0 to 59, so the next one is 60.
  EXPECT_EQ(none.leaderboard[0].position, 60);
  EXPECT_EQ(none.leaderboard[0].statValue, 0);
  // The monthly board is separate.
  EXPECT_TRUE(core->Ok<pb::GetLeaderboardResult>("/client/GetLeaderboard", pb::GetLeaderboardRequest{"Montly", 0, 50},
                                                 fresh.sessionTicket)
                  .leaderboard.empty());
}

TEST_P(BackendCoreTest, ServerOperationsNeedTheServerCredential) {
  const auto a = core->Login("a");
  // Sent unchanged to all three paths although it fits one of them. The answer is 401 each time,
  // so the credential is checked ahead of the body.
  const std::string body = pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{a.playerId, "VC", 10});
  // No credential, a wrong one, and the right one with a letter added, which would get through a
  // comparison that stopped at the expected length. The player's valid session ticket goes along
  // and must not help.
  for (const std::string& credential : {std::string(), std::string("wrong"), std::string(kServerCredential) + "x"}) {
    for (const char* path :
         {"/server/AddUserVirtualCurrency", "/server/GetServerTime", "/server/AuthenticateSessionTicket"}) {
      auto reply = core->Raw(path, body, a.sessionTicket, credential);
      EXPECT_EQ(reply.status, 401) << path;
      EXPECT_TRUE(pb::DecodeError(reply.body, reply.status).Is(ErrorCode::InvalidServerCredential)) << path;
    }
  }
  // The refused calls must not have credited the 10 coins.
  EXPECT_EQ(core->Balance(a.sessionTicket), 0);
  const auto auth = core->Ok<pb::AuthenticateSessionTicketResult>(
      "/server/AuthenticateSessionTicket", pb::AuthenticateSessionTicketRequest{a.sessionTicket});
  EXPECT_EQ(auth.playerId, a.playerId);
  const auto t = core->Ok<pb::GetServerTimeResult>("/server/GetServerTime", pb::GetServerTimeRequest{});
  // Exact equality works because the reply is derived from the harness clock, which stands still
  // between the two readings.
  EXPECT_EQ(t.ticks, pb::UnixMicrosToTicks(core->now.load()));
  // With the right credential the call gets past the first check, and the unknown player id is
  // what stops it.
  EXPECT_TRUE(
      core->Fail("/server/AddUserVirtualCurrency", pb::AddUserVirtualCurrencyRequest{"00000000000000FF", "VC", 5})
          .Is(ErrorCode::AccountNotFound));
  // With no credential configured nobody gets in, not even with an empty one.
  auto config = TestConfig();
  // An empty setting must mean that the server calls are closed. A plain comparison would find an
  // empty credential equal to it.
  config.secrets.serverCredential.clear();
  Reopen(config);
  EXPECT_EQ(core->Raw("/server/GetServerTime", "{}", "", "").status, 401);
}

TEST_P(BackendCoreTest, ExpiredOrUnknownTicketsAreRefused) {
  const auto a = core->Login("a");
  const auto session =
      core->Ok<pb::ValidateSessionResult>("/client/ValidateSession", pb::ValidateSessionRequest{}, a.sessionTicket);
  EXPECT_EQ(session.playerId, a.playerId);
  const auto t =
      core->Ok<pb::GetServerTimeResult>("/client/GetServerTime", pb::GetServerTimeRequest{}, a.sessionTicket);
  EXPECT_EQ(t.ticks, pb::UnixMicrosToTicks(core->now.load()));
  // A missing ticket, an invented one, a real one with a letter added and a very long one share
  // one error, so the reply does not tell them apart.
  for (const std::string& ticket :
       {std::string(), std::string("made-up"), a.sessionTicket + "x", std::string(5000, 'a')})
    EXPECT_TRUE(core->Fail("/client/ValidateSession", pb::ValidateSessionRequest{}, ticket)
                    .Is(ErrorCode::InvalidSessionTicket));
  // Exactly 24 hours after the login, as the clock has not moved until here. The ticket is already
  // refused at that moment.
  core->now += 86400LL * 1000000;
  EXPECT_TRUE(core->Fail("/client/ValidateSession", pb::ValidateSessionRequest{}, a.sessionTicket)
                  .Is(ErrorCode::InvalidSessionTicket));
  // The server's way of checking a ticket has to apply the same expiry as the client's.
  EXPECT_TRUE(core->Fail("/server/AuthenticateSessionTicket", pb::AuthenticateSessionTicketRequest{a.sessionTicket})
                  .Is(ErrorCode::InvalidSessionTicket));
  // Tickets are kept only as hashes.
  core->service.store().database().Transact([&](sb::SqlTransaction& tx) {
    // Looks for the plain ticket in the column that should hold its hash, and finding no row is
    // the proof. The next query does the same with the device id.
    EXPECT_TRUE(tx.Exec("SELECT COUNT(*) FROM sessions WHERE ticket_hash = ?", {a.sessionTicket}).Int(0, 0) == 0);
    EXPECT_TRUE(tx.Exec("SELECT COUNT(*) FROM identities WHERE key_hash = 'a'").Int(0, 0) == 0);
  });
}

TEST_P(BackendCoreTest, AStoreReceiptIsGrantedOnce) {
  const auto a = core->Login("payer");
  // An order id, a product and a time, which the store signs together as one text.
  const std::string payload = pb::StoreReceipt::MakePayload({"GPA.1234-5678", "coin_2500", 1798000000});
  pb::RedeemStoreReceiptRequest r{payload, pb::StoreReceipt::Sign(StoreKeys().secretKey, payload)};
  const auto granted = core->Ok<pb::RedeemStoreReceiptResult>("/client/RedeemStoreReceipt", r, a.sessionTicket);
  // The amount belongs to the product; the request itself names no number of coins.
  EXPECT_EQ(granted.amount, 2500);
  EXPECT_EQ(granted.balance, 2500);
  EXPECT_EQ(granted.productId, "coin_2500");
  EXPECT_TRUE(core->Fail("/client/RedeemStoreReceipt", r, a.sessionTicket).Is(ErrorCode::ReceiptAlreadyRedeemed));
  // Replayed by another player: still refused.
  EXPECT_TRUE(core->Fail("/client/RedeemStoreReceipt", r, core->Login("thief").sessionTicket)
                  .Is(ErrorCode::ReceiptAlreadyRedeemed));

  // A new payload sent with the signature of the first one. Since the signature covers the whole
  // text, it does not fit another product or order.
  const std::string tampered = pb::StoreReceipt::MakePayload({"GPA.1234-9999", "coin_8500", 1798000000});
  EXPECT_TRUE(
      core->Fail("/client/RedeemStoreReceipt", pb::RedeemStoreReceiptRequest{tampered, r.signature}, a.sessionTicket)
          .Is(ErrorCode::InvalidReceipt));
  // The signature is correct this time but made with another key pair, so it is the key that
  // fails.
  const auto otherStore = pb::StoreReceipt::GenerateKeyPair();
  EXPECT_TRUE(
      core->Fail("/client/RedeemStoreReceipt",
                 pb::RedeemStoreReceiptRequest{tampered, pb::StoreReceipt::Sign(otherStore.secretKey, tampered)},
                 a.sessionTicket)
          .Is(ErrorCode::InvalidReceipt));
  // Properly signed, yet refused: a good signature does not help when the product is not on sale.
  const std::string unknown = pb::StoreReceipt::MakePayload({"GPA.1", "coin_999999", 1});
  EXPECT_TRUE(core->Fail("/client/RedeemStoreReceipt",
                         pb::RedeemStoreReceiptRequest{unknown, pb::StoreReceipt::Sign(StoreKeys().secretKey, unknown)},
                         a.sessionTicket)
                  .Is(ErrorCode::ProductNotFound));
  // One grant of 2500, and nothing from the replays or the bad receipts.
  EXPECT_EQ(core->Balance(a.sessionTicket), 2500);
  ExpectLedgerConsistent();
}

TEST_P(BackendCoreTest, RateLimitIsPerClientAddress) {
  auto config = TestConfig();
  config.limits.ratePerSecond = 1;
  config.limits.rateBurst = 3;
  Reopen(config);
  int limited = 0;
  // Five calls at the same instant against a burst of 3 leave two over. They carry no ticket, so
  // calls that would fail anyway still use up the allowance. Each comparison adds 1 or 0.
  for (int i = 0; i < 5; ++i) limited += core->Raw("/client/GetServerTime", "{}", "", "", "10.0.0.1").status == 429;
  EXPECT_EQ(limited, 2);
  // Another address has its own allowance. The check is for anything but 429 because without a
  // ticket the call does not succeed either.
  EXPECT_NE(core->Raw("/client/GetServerTime", "{}", "", "", "10.0.0.2").status, 429);
  // Two seconds at one call per second give back enough for the next call.
  core->now += 2000000;
  EXPECT_NE(core->Raw("/client/GetServerTime", "{}", "", "", "10.0.0.1").status, 429);
}

TEST_P(BackendCoreTest, ServerCallsHaveTheirOwnRateBucket) {
  auto config = TestConfig();
  config.limits.ratePerSecond = 1;
  config.limits.rateBurst = 2;
  config.limits.serverRatePerSecond = 1;
  // Far above the clients' burst of 2, so the ten server calls below can pass only if they are
  // counted against this one. The clock stands still meanwhile and refills nothing.
  config.limits.serverRateBurst = 50;
  Reopen(config);
  // Players on the game server's host use up the clients' bucket of that address...
  for (int i = 0; i < 3; ++i) core->Raw("/client/GetServerTime", "{}", "", "", "10.0.0.9");
  EXPECT_EQ(core->Raw("/client/GetServerTime", "{}", "", "", "10.0.0.9").status, 429);
  // ...and the credential holder there goes on (more calls than the clients' burst).
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(core->Raw("/server/GetServerTime", "{}", "", kServerCredential, "10.0.0.9").status, 200);
  // A wrong credential is throttled with the clients.
  const auto wrong = core->Raw("/server/GetServerTime", "{}", "", "guess", "10.0.0.9");
  // The answer is 429 and not 401: a wrong credential is counted with the clients, so guessing
  // gets no faster than their rate.
  EXPECT_EQ(wrong.status, 429);
  // The throttled reply also has to carry its details object.
  EXPECT_NE(wrong.body.find("\"details\":{"), std::string::npos) << wrong.body;
}

TEST_P(BackendCoreTest, SessionsAreCappedPerPlayerAndExpiredOnesAreSwept) {
  // Read from the config, so the test follows a changed cap.
  const int cap = static_cast<int>(core->service.config().sessionsPerPlayer);
  std::vector<std::string> tickets;
  // The clock moves one microsecond after each login so that the sessions differ in age and it is
  // certain which are the oldest.
  for (int i = 0; i < cap + 3; ++i) tickets.push_back(core->Login("many-devices").sessionTicket), core->now += 1;
  for (int i = 0; i < cap + 3; ++i) {
    const auto reply = core->Raw("/client/ValidateSession", "{}", tickets[i]);
    // Three more logins than the cap: tickets 0 to 2 are the oldest and are dropped, the rest go
    // on working.
    EXPECT_EQ(reply.status, i < 3 ? 401 : 200) << "ticket " << i;
  }
  // A different player, to show that the cap does not count everyone's sessions together. It adds
  // the one in the total below.
  core->Login("other");
  auto count = [&] {
    std::int64_t n = 0;
    core->service.store().database().Transact(
        [&](sb::SqlTransaction& tx) { n = tx.Exec("SELECT COUNT(*) FROM sessions").Int(0, 0); });
    return n;
  };
  EXPECT_EQ(count(), cap + 1);
  // Goes forward by exactly one lifetime from the last login, so even the newest session has just
  // run out and has to be swept.
  core->now += core->service.config().sessionLifetimeSeconds * 1000000;
  // Returns how many sessions it removed, and so 0 when called again.
  EXPECT_EQ(core->service.Sweep(), cap + 1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(core->service.Sweep(), 0);
}

TEST_P(BackendCoreTest, ALoginNeverDropsTheTicketItHandsOutWhenSessionsExpireAtTheSameTime) {
  // Logins in one microsecond (two devices at once) give sessions of equal expiry: the cap keeps them
  // all rather than pick among them, so none of the tickets just handed out is dropped.
  const int cap = static_cast<int>(core->service.config().sessionsPerPlayer);
  std::vector<std::string> same;
  // The clock is left alone, so all these sessions expire at the same microsecond. Two more than
  // the cap are open at the end.
  for (int i = 0; i < cap + 2; ++i) same.push_back(core->Login("twins").sessionTicket);
  for (const auto& t : same) EXPECT_EQ(core->Raw("/client/ValidateSession", "{}", t).status, 200);
  // Later logins drop them, being older.
  std::vector<std::string> later;
  // As many new logins as the cap allows, each a microsecond later. Together they fill the cap,
  // which leaves no place for the tied older ones.
  for (int i = 0; i < cap; ++i) core->now += 1, later.push_back(core->Login("twins").sessionTicket);
  for (const auto& t : same) EXPECT_EQ(core->Raw("/client/ValidateSession", "{}", t).status, 401);
  for (const auto& t : later) EXPECT_EQ(core->Raw("/client/ValidateSession", "{}", t).status, 200);
}

TEST_P(BackendCoreTest, AMissingRequiredFieldIsNamed) {
  const auto a = core->Login("forgetful");
  // Written as raw JSON because the request type always has a price and could not leave it out.
  const auto reply = core->Raw("/client/PurchaseItem",
                               R"({"catalogVersion":"1.0","itemId":"pixel","virtualCurrency":"VC"})", a.sessionTicket);
  const auto e = pb::DecodeError(reply.body, reply.status);
  EXPECT_TRUE(e.Is(ErrorCode::InvalidRequest)) << reply.body;
  EXPECT_NE(e.message.find("price"), std::string::npos) << e.message;
  // The field is also named in a form that a program can read, compared here character for
  // character.
  EXPECT_EQ(e.details, R"({"field":"price"})");
}

TEST_P(BackendCoreTest, BalancesAndStatisticsNeverPassTheLargestAmount) {
  auto config = TestConfig();
  // Both limits per request are raised to the top, so that the limit on the stored total is what
  // refuses below.
  config.limits.maxCurrencyGrant = sb::kMaxAmount;
  config.limits.maxStatisticValue = sb::kMaxAmount;
  Reopen(config);
  const auto a = core->Login("rich");
  // Reaching the largest amount exactly is allowed; one more is not.
  EXPECT_EQ(core->Grant(a.playerId, sb::kMaxAmount), sb::kMaxAmount);
  const auto more =
      core->Fail("/server/AddUserVirtualCurrency", pb::AddUserVirtualCurrencyRequest{a.playerId, "VC", 1});
  EXPECT_TRUE(more.Is(ErrorCode::InvalidRequest)) << more.Report();
  // The refused coin must leave the balance as it was, neither wrapped around nor cut to fit.
  EXPECT_EQ(core->Balance(a.sessionTicket), sb::kMaxAmount);
  // The daily gift's coins would pass it too: refused, and the gift is not spent.
  EXPECT_TRUE(core->Fail("/client/PurchaseItem", Buy("vc_dg", 0), a.sessionTicket).Is(ErrorCode::InvalidRequest));
  EXPECT_EQ(core->Balance(a.sessionTicket), sb::kMaxAmount);

  // The statistic starts at 0 and gets to the largest amount in one post. The next post of 1 is
  // then refused.
  core->Ok<pb::UpdatePlayerStatisticsResult>("/client/UpdatePlayerStatistics",
                                             pb::UpdatePlayerStatisticsRequest{{{"HighScore", sb::kMaxAmount}}},
                                             a.sessionTicket);
  EXPECT_TRUE(core->Fail("/client/UpdatePlayerStatistics", pb::UpdatePlayerStatisticsRequest{{{"HighScore", 1}}},
                         a.sessionTicket)
                  .Is(ErrorCode::InvalidRequest));
  const auto board = core->Ok<pb::GetLeaderboardResult>(
      "/client/GetLeaderboardAroundPlayer", pb::GetLeaderboardAroundPlayerRequest{"HighScore", 1}, a.sessionTicket);
  ASSERT_EQ(board.leaderboard.size(), 1u);
  EXPECT_EQ(board.leaderboard[0].statValue, sb::kMaxAmount);
  ExpectLedgerConsistent();

  // Limits the arithmetic cannot hold are refused when the config is read.
  for (const char* key : {"maxCurrencyGrant", "maxStatisticValue"}) {
    // Starts from the real settings file and changes a single limit, so the refusal can be put
    // down to that key.
    std::ifstream in(SourceDir() + "/assets/backend/title.json");
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str());
    // The largest 64-bit number: adding a grant of that size to any positive balance would
    // overflow.
    j["limits"][key] = INT64_MAX;
    EXPECT_THROW(sb::BackendConfig::Parse(j.dump()), std::runtime_error) << key;
  }
}

TEST_P(BackendCoreTest, AStoredValueThatIsNotAnIntegerIsAStorageFailureNotANumber) {
  // SQLite column types are loose enough for a floating-point number to end up in an integer
  // column, which this test needs.
  if (GetParam() != "sqlite") GTEST_SKIP() << "a PostgreSQL BIGINT column cannot hold anything else";
  const auto a = core->Login("corrupt");
  // What an overflowing SQLite sum leaves behind.
  core->service.store().database().Transact(
      [](sb::SqlTransaction& tx) { tx.Exec("UPDATE players SET vc_balance = 9.22337203685478e+18"); });
  // The number written above lies just beyond 9223372036854775807, the largest 64-bit integer, so
  // SQLite keeps it as floating point. Reading it has to fail and not return a rounded balance.
  const auto reply = core->Raw("/client/GetUserInventory", "{}", a.sessionTicket);
  EXPECT_EQ(reply.status, 500) << reply.body;
  EXPECT_TRUE(pb::DecodeError(reply.body, reply.status).Is(ErrorCode::InternalError));
}

// Runs each test once per storage engine. The lambda makes the engine's name the test's suffix, so
// a failure shows which one it came from.
INSTANTIATE_TEST_SUITE_P(Storage, BackendCoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace backendtest
