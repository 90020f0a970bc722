// The sandbox store: it answers its initialisation later, prices from config, purchases complete
// after the delay with a receipt the matching public key verifies, and unconfirmed purchases come
// back at the next initialisation until confirmed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/App.hpp"
#include "platform/store/DesktopStore.hpp"
#include "protocol/backend/StoreReceipt.hpp"
#include "support/QuietConfig.hpp"

namespace {

namespace pb = protocol::backend;

// Runs the sandbox store through whole purchase cycles in stepped engine apps, with this listener
// recording what the store reports. A test initialises the store, steps until the controller
// arrives, starts purchases through it and steps past the configured delay. The listener's answer
// decides whether a delivered purchase stays pending or is finished on the spot. Restarts are
// played by building several apps one after another over the same key pair and pending file, so
// the file carries purchases from one to the next.
struct Listener : platform::StoreListener {
  platform::StoreController* controller = nullptr;
  std::vector<platform::Product> processed;
  std::vector<platform::PurchaseFailureReason> failed;
  bool initFailed = false;
  platform::PurchaseProcessingResult answer = platform::PurchaseProcessingResult::Pending;
  void OnInitialized(platform::StoreController& c, platform::StoreExtensions&) override { controller = &c; }
  void OnInitializeFailed(platform::InitializationFailureReason) override { initFailed = true; }
  platform::PurchaseProcessingResult ProcessPurchase(const platform::Product& p) override {
    processed.push_back(p);
    return answer;
  }
  void OnPurchaseFailed(const platform::Product&, platform::PurchaseFailureReason r) override { failed.push_back(r); }
};

const std::vector<platform::ProductDefinition> kProducts = {
    {"premium", platform::ProductType::NonConsumable, {{"GooglePlay", "com.vantrell.ops.premium"}}},
    {"coin_500", platform::ProductType::Consumable, {{"GooglePlay", "com.vantrell.ops.coin_500"}}},
    {"coin_9999", platform::ProductType::Consumable, {}}};  // no price in the config

class DesktopStoreTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps test processes running at the same time from
  // sharing a pending file.
  DesktopStoreTest() : app(testing_support::QuietConfig()), scope(app) {
    keys = pb::StoreReceipt::GenerateKeyPair();
    dir = std::filesystem::temp_directory_path() / ("vantrell-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~DesktopStoreTest() override {
    // With an error code, remove_all reports a filesystem failure there instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Each app gets its own store, but the keys and the pending file belong to the fixture. A
  // purchase left by one app is therefore found by the next, and its receipt still verifies with
  // the same public key.
  platform::DesktopStore& Store(engine::App& a) {
    auto c = platform::DesktopStoreConfig::Parse(
        R"({"prices": {"premium": "$4.99", "coin_500": "$0.99"}, "purchaseDelaySeconds": 0.5})");
    c.secretKey = keys.secretKey;
    c.pendingFile = dir / "pending.json";
    return a.AddService<platform::DesktopStore>(a, c);
  }
  // Steps in slices of 0.05 s, so Run(a, 0.05f) is exactly one step: t starts at 0 and then equals
  // the limit. The scope makes the given app current while it steps.
  void Run(engine::App& a, float seconds) {
    engine::App::Scope s(a);
    for (float t = 0; t < seconds; t += 0.05f) a.Step(0.05f);
  }

  // Declared before scope because members are built in this order and scope needs a living app; it
  // is also destroyed after scope.
  engine::App app;
  engine::App::Scope scope;
  pb::StoreKeyPair keys;
  std::filesystem::path dir;
};

TEST_F(DesktopStoreTest, PricesAndAvailabilityFromConfigAfterAnInitialisationThatAnswersLater) {
  auto& store = Store(app);
  Listener l;
  store.Initialize(l, kProducts);
  EXPECT_EQ(l.controller, nullptr);  // never inside the call
  Run(app, 0.05f);
  ASSERT_NE(l.controller, nullptr);
  EXPECT_EQ(l.controller->WithID("premium")->localizedPriceString, "$4.99");
  EXPECT_TRUE(l.controller->WithID("coin_500")->availableToPurchase);
  EXPECT_FALSE(l.controller->WithID("coin_9999")->availableToPurchase);
  EXPECT_EQ(l.controller->WithID("nothing"), nullptr);
  // Both refusals are counted below without a step in between, so the store reports them inside
  // the call, unlike a purchase that completes.
  l.controller->InitiatePurchase("coin_9999");
  l.controller->InitiatePurchase("nothing");
  EXPECT_EQ(l.failed.size(), 2u);
}

TEST_F(DesktopStoreTest, APurchaseCompletesAfterTheDelayWithAReceiptThePublicKeyVerifies) {
  auto& store = Store(app);
  Listener l;
  store.Initialize(l, kProducts);
  Run(app, 0.05f);
  l.controller->InitiatePurchase("coin_500");
  // 0.3 s is short of the 0.5 s delay, so nothing is delivered yet; the further 0.4 s brings the
  // total to about 0.7 s.
  Run(app, 0.3f);
  EXPECT_TRUE(l.processed.empty());
  Run(app, 0.4f);
  ASSERT_EQ(l.processed.size(), 1u);
  const auto& p = l.processed[0];
  const auto payload = pb::StoreReceipt::Verify(keys.publicKey, p.receipt.payload, p.receipt.signature);
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->productId, "coin_500");
  EXPECT_EQ(payload->orderId, p.transactionId);
  // Another key's signature does not verify, nor does an edited payload.
  EXPECT_FALSE(
      pb::StoreReceipt::Verify(pb::StoreReceipt::GenerateKeyPair().publicKey, p.receipt.payload, p.receipt.signature));
  std::string edited = p.receipt.payload;
  // The replacement has the same eight characters in length, so the payload stays well formed and
  // differs only in the product it names.
  edited.replace(edited.find("coin_500"), 8, "coin_850");
  EXPECT_FALSE(pb::StoreReceipt::Verify(keys.publicKey, edited, p.receipt.signature));
  // Pending until confirmed; a second purchase of it meanwhile is refused.
  EXPECT_EQ(l.controller->pendingPurchases().size(), 1u);
  // The default answer of the listener is Pending, so the first coin_500 is still open here even
  // though it is a consumable.
  l.controller->InitiatePurchase("coin_500");
  ASSERT_EQ(l.failed.size(), 1u);
  EXPECT_EQ(l.failed[0], platform::PurchaseFailureReason::ExistingPurchasePending);
  l.controller->ConfirmPendingPurchase(p);
  EXPECT_TRUE(l.controller->pendingPurchases().empty());
}

TEST_F(DesktopStoreTest, AnUnconfirmedPurchaseComesBackAtTheNextStartUntilConfirmed) {
  std::string order;
  {
    engine::App first(testing_support::QuietConfig(2));
    engine::App::Scope s(first);
    auto& store = Store(first);
    Listener l;
    store.Initialize(l, kProducts);
    Run(first, 0.05f);
    l.controller->InitiatePurchase("coin_500");
    Run(first, 0.6f);
    ASSERT_EQ(l.processed.size(), 1u);
    order = l.processed[0].transactionId;
    // The listener is declared after the app and so is destroyed before it; removing it first
    // leaves the store no reference to a dead object.
    store.RemoveListener(l);
  }
  for (int start = 0; start < 2; ++start) {
    engine::App next(testing_support::QuietConfig(3 + start));
    engine::App::Scope s(next);
    auto& store = Store(next);
    Listener l;
    // The first restart answers Pending, which keeps the purchase for another start. The second
    // answers Complete, which confirms it without a call to ConfirmPendingPurchase.
    l.answer = start == 0 ? platform::PurchaseProcessingResult::Pending : platform::PurchaseProcessingResult::Complete;
    store.Initialize(l, kProducts);
    // One step is enough: a returning purchase does not wait out the 0.5 s delay again.
    Run(next, 0.05f);
    ASSERT_EQ(l.processed.size(), 1u) << start;
    // The same transaction id shows that this is the old purchase delivered again, not a new one.
    EXPECT_EQ(l.processed[0].transactionId, order);
    EXPECT_TRUE(
        pb::StoreReceipt::Verify(keys.publicKey, l.processed[0].receipt.payload, l.processed[0].receipt.signature));
    store.RemoveListener(l);
  }
  engine::App last(testing_support::QuietConfig(9));
  engine::App::Scope s(last);
  auto& store = Store(last);
  Listener l;
  store.Initialize(l, kProducts);
  Run(last, 0.05f);
  // Empty because the second restart completed the purchase, so the pending file has nothing left
  // to deliver.
  EXPECT_TRUE(l.processed.empty());
}

// Covers three kinds of bad input: a root that is not an object, a price given as a number instead
// of text, and a negative delay.
TEST_F(DesktopStoreTest, ABadConfigIsRefusedByName) {
  EXPECT_THROW(platform::DesktopStoreConfig::Parse("[]"), std::runtime_error);
  EXPECT_THROW(platform::DesktopStoreConfig::Parse(R"({"prices": {"a": 1}})"), std::runtime_error);
  EXPECT_THROW(platform::DesktopStoreConfig::Parse(R"({"purchaseDelaySeconds": -1})"), std::runtime_error);
}

}  // namespace
