// Store purchases against the real backend: a coin pack granted once and confirmed after the grant,
// a replayed receipt, a grant that fails and is made good at the next start, and a purchase before
// the store is ready.
#include <set>

#include "account/Bridge.hpp"
#include "support/MenuWorld.hpp"
#include "support/QuietConfig.hpp"

namespace {

using namespace menutest;
using Quorvel::IAPHandler;

// Fails one operation as a lost connection while `down` holds, passes the others on.
class FlakyTransport final : public platform::BackendTransport {
 public:
  // `down` is borrowed, not copied: the test changes its own variable to switch the failure on or
  // off. That variable must outlive each client using this transport.
  FlakyTransport(std::unique_ptr<platform::BackendTransport> inner, std::string path, const bool* down)
      : inner_(std::move(inner)), path_(std::move(path)), down_(down) {}
  void Send(protocol::backend::BackendCall call, Done done) override {
    // The flag is read at each call, so a change takes effect from the next request on.
    if (!*down_ || call.path.find(path_) == std::string::npos) return inner_->Send(std::move(call), std::move(done));
    // Answers at once, without passing the call to the backend, so no grant can have happened
    // behind the reported failure.
    protocol::backend::BackendReply reply;
    reply.status = 503;
    reply.body = R"({"code":1600,"name":"ConnectionFailed","message":"test: unreachable"})";
    done(reply);
  }

 private:
  std::unique_ptr<platform::BackendTransport> inner_;
  std::string path_;
  const bool* down_;
};

class PurchaseTest : public MenuBackendTest {
 protected:
  // The same install (its device identifier), so that the login finds the same player.
  static void SameDevice(Client& c, const std::string& device) {
    // Must run before StartToMenu, because the login identifies the player by this value.
    c.app->prefs.SetString("engine.deviceUniqueIdentifier", device);
  }
  static IAPHandler* Ready(Client& c) {
    // EXPECT is used since gtest's ASSERT macros can't return from a function with a result. When
    // the handler is missing, the wait fails and null is returned.
    IAPHandler* iap = Find<IAPHandler>(c);
    EXPECT_TRUE(gametest::StepUntil(c, [&] { return iap && iap->IsInitialized(); }));
    return iap;
  }
  static void Buy(Client& c, const std::string& id) {
    engine::App::Scope scope(*c.app);
    Find<IAPHandler>(c)->BuyProduct(id);
  }
  // Returns a copy of the list, which stays valid after the scope ends. A purchase leaves this
  // list when it is confirmed to the store.
  static std::vector<platform::Product> Pending(Client& c) {
    engine::App::Scope scope(*c.app);
    return Find<IAPHandler>(c)->controller->pendingPurchases();
  }
};

TEST(Purchase, BuyingBeforeTheStoreIsReadyStartsNothing) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& iap = app.CreateObject("IAP").AddComponent<IAPHandler>();
  // The app is not stepped, so the store has had no chance to initialize. The call must end in the
  // log line below and nothing more.
  iap.BuyProduct("coin_500");
  ASSERT_FALSE(app.log.lines().empty());
  EXPECT_EQ(app.log.lines().back().text, "BuyProductID FAIL. Not initialized.");
}

TEST_F(PurchaseTest, ACoinPackIsGrantedConfirmedAndCountedUpOverOneSecond) {
  MenuOptions o;
  o.client.seed = 31;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  IAPHandler* iap = Ready(*c);
  EXPECT_EQ(Text(iap->price_01), "$4.99");
  EXPECT_EQ(Text(iap->price_04), "$3.99");
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "0"; }));
  // An id outside the catalog is refused with a log line, and the purchase that follows must still
  // work.
  Buy(*c, "unknown_pack");
  EXPECT_TRUE(c->HasLine("BuyProductID: FAIL. Not purchasing product"));
  Buy(*c, "coin_2500");
  EXPECT_TRUE(c->HasLine("Purchasing product asychronously: 'coin_2500'"));
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Purchase Completed!"); })) << c->Log();
  EXPECT_EQ(Text(Popup(*c)->labelMessage), "2500 added your account. Enjoy!");
  // An empty list after the popup shows that the purchase was confirmed once the coins had been
  // granted.
  EXPECT_TRUE(Pending(*c).empty());
  // The label climbs through values in between, then shows the backend's balance.
  std::set<std::string> seen;
  // The condition runs as the client is stepped and records the label as it goes. The set drops
  // repeats, and with the two end values removed at least three different values must be left,
  // which a jump from 0 to 2500 would not give.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] {
    seen.insert(Coins(*c));
    return Coins(*c) == "2500";
  }));
  seen.erase("0");
  seen.erase("2500");
  EXPECT_GE(seen.size(), 3u);
  EXPECT_FALSE(c->HasLine("ProcessPurchase : PASS. Product coin_500"));
}

TEST_F(PurchaseTest, AReplayedReceiptGrantsNothing) {
  MenuOptions o;
  o.client.seed = 32;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  Ready(*c);
  Buy(*c, "coin_500");
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Purchase Completed!"); })) << c->Log();
  // The same signed order once more, straight to the backend.
  const std::string payload = protocol::backend::StoreReceipt::MakePayload({"SANDBOX.replay-1", "coin_500", 1});
  const std::string signature = protocol::backend::StoreReceipt::Sign(StoreKeys().secretKey, payload);
  int granted = 0, refused = 0;
  // Both requests carry the same payload and signature. One must be granted and the other refused
  // as already redeemed, whichever answer comes first.
  for (int i = 0; i < 2; ++i) {
    engine::App::Scope scope(*c->app);
    c->backend->RedeemStoreReceipt(
        {payload, signature}, [&](const protocol::backend::RedeemStoreReceiptResult&) { ++granted; },
        [&](const protocol::backend::BackendError& e) {
          EXPECT_TRUE(e.Is(protocol::backend::ErrorCode::ReceiptAlreadyRedeemed)) << e.Report();
          ++refused;
        });
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return granted + refused == 2; }));
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(refused, 1);
  // -1 means no answer yet and -2 a failed request. A failure thus ends the wait and shows up in
  // the balance check.
  int balance = -1;
  {
    engine::App::Scope scope(*c->app);
    c->backend->GetUserInventory(
        {},
        [&](const protocol::backend::GetUserInventoryResult& r) {
          balance = static_cast<int>(r.virtualCurrency.at("VC"));
        },
        [&](const protocol::backend::BackendError&) { balance = -2; });
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return balance != -1; }));
  // 500 from the purchase in the menu plus 500 from the first redemption. A second grant for the
  // replay would make it 1500.
  EXPECT_EQ(balance, 1000);
}

TEST_F(PurchaseTest, AGrantThatFailsStaysPendingAndIsGrantedOnceAtTheNextStart) {
  const auto dir = gametest::TempDir("store-pending");
  // Declared ahead of the clients and passed by address, so it is still alive when their
  // transports read it.
  bool down = true;
  MenuOptions o;
  o.client.seed = 33;
  // The clients below share this file, which is how an unconfirmed purchase outlives the client
  // that made it.
  o.pendingFile = dir / "pending.json";
  o.client.wrap = [&](std::unique_ptr<platform::BackendTransport> t) -> std::unique_ptr<platform::BackendTransport> {
    return std::make_unique<FlakyTransport>(std::move(t), "RedeemStoreReceipt", &down);
  };
  std::string device;
  {
    auto c = MakeMenuClient(backend->port, o);
    ASSERT_TRUE(StartToMenu(*c)) << c->Log();
    // Kept outside the block because the first client is destroyed at its end, while the later
    // ones must log in as the same player.
    device = c->app->device.deviceUniqueIdentifier();
    Ready(*c);
    Buy(*c, "coin_1100");
    ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Purchase Error !"); })) << c->Log();
    EXPECT_EQ(Text(Popup(*c)->labelMessage), " If you are charged, \ncontact us for refund!");
    EXPECT_TRUE(c->HasLine("Error ")) << c->Log();
    // A failed grant must leave the purchase unconfirmed, or the next start would have nothing to
    // make good.
    ASSERT_EQ(Pending(*c).size(), 1u);
    EXPECT_EQ(Coins(*c), "0");
  }
  // The next start: the store reports the purchase again and the backend is back.
  down = false;
  auto c = MakeMenuClient(backend->port, o);
  SameDevice(*c, device);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  // No purchase is started in this client: the popup can come only from the pending one being
  // processed again.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Purchase Completed!"); })) << c->Log();
  EXPECT_EQ(Text(Popup(*c)->labelMessage), "1100 added your account. Enjoy!");
  EXPECT_TRUE(Pending(*c).empty());
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "1100"; }));
  // A third start finds nothing left to grant.
  c.reset();
  auto again = MakeMenuClient(backend->port, o);
  SameDevice(*again, device);
  ASSERT_TRUE(StartToMenu(*again)) << again->Log();
  Ready(*again);
  // Proving that nothing happens needs time to pass: a repeated grant would have this second to
  // show its popup.
  gametest::StepFor({again.get()}, 1.0);
  EXPECT_FALSE(PopupShows(*again, "Purchase Completed!"));
  // Still 1100, not 2200, so the purchase was granted once over three starts.
  EXPECT_EQ(Coins(*again), "1100");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
