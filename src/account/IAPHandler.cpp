/*
 * Start registers the product table with the store, and OnInitialized keeps the controller that
 * BuyProduct needs. A bought coin pack comes back through ProcessPurchase, which hands it to Grant
 * and answers Pending. Grant sends the receipt to the backend, and its reply decides later whether
 * the purchase is confirmed. Since the replies arrive after the calls have returned, they work on
 * copies and check that the component still exists.
 */
#include "account/IAPHandler.hpp"

#include <fmt/format.h>

#include "account/Bridge.hpp"
#include "account/QVMenuFeatures.hpp"
#include "account/Report.hpp"
#include "engine/App.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

namespace {

// One row ties the game's own product id to the id the store lists it under, its type and its
// coins.
struct Pack {
  const char* id;
  const char* storeId;
  platform::ProductType type;
  int coins;
};

// The row order matters: OnInitialized pairs row i with price label i, so a new or moved row needs
// the same change in its label array. The coins here tell packs from other products, while the
// amount shown after a purchase comes from the backend's reply.
constexpr Pack kProducts[] = {
    {IAPHandler::premium, IAPHandler::premium_google, platform::ProductType::NonConsumable, 0},
    {IAPHandler::coin_500, IAPHandler::coin_500_google, platform::ProductType::Consumable, 500},
    {IAPHandler::coin_1100, IAPHandler::coin_1100_google, platform::ProductType::Consumable, 1100},
    {IAPHandler::coin_2500, IAPHandler::coin_2500_google, platform::ProductType::Consumable, 2500},
    {IAPHandler::coin_5800, IAPHandler::coin_5800_google, platform::ProductType::Consumable, 5800},
    {IAPHandler::coin_8500, IAPHandler::coin_8500_google, platform::ProductType::Consumable, 8500},
};

}  // namespace

// Premium has 0 coins in the table and an unknown id falls through to 0, so callers cannot tell
// the two apart by this result.
int IAPHandler::CoinsOf(const std::string& productId) {
  for (const Pack& p : kProducts)
    if (productId == p.id) return p.coins;
  return 0;
}

void IAPHandler::Start() {
  platform::StoreService* store = app().GetService<platform::StoreService>();
  if (!store) {
    // With no store service, report the failure through the same path and leave controller null,
    // which makes BuyProduct refuse.
    OnInitializeFailed(platform::InitializationFailureReason::PurchasingUnavailable);
    return;
  }
  std::vector<platform::ProductDefinition> products;
  for (const Pack& p : kProducts) products.push_back({p.id, p.type, {{platform::StoreService::kStoreName, p.storeId}}});
  store->Initialize(*this, products);
}

void IAPHandler::OnDestroy() {
  // The store was given a reference to this object in Start, so it must let go of it before the
  // object is destroyed.
  if (platform::StoreService* store = app().GetService<platform::StoreService>()) store->RemoveListener(*this);
}

void IAPHandler::OnInitialized(platform::StoreController& c, platform::StoreExtensions& e) {
  // From here on IsInitialized is true.
  controller = &c;
  extensions = &e;
  // Pointers to the label fields, in the order of kProducts: index 0 is price_01 for premium,
  // index 5 is price_06 for the 8500 pack.
  const engine::Ref<engine::ui::Text>* labels[] = {&price_01, &price_02, &price_03, &price_04, &price_05, &price_06};
  for (std::size_t i = 0; i < std::size(kProducts); ++i) {
    const platform::Product* p = c.WithID(kProducts[i].id);
    // A product the store does not know, or a label that is not set, is skipped and the other
    // prices are still filled in.
    if (p && *labels[i]) (*labels[i])->text = p->localizedPriceString;
  }
}

void IAPHandler::OnInitializeFailed(platform::InitializationFailureReason reason) {
  app().log.Error(std::string(kLog) + "OnInitializeFailed " + platform::ToString(reason));
}

// Only starts the purchase. The checks run in this order because controller is null until
// OnInitialized has run.
void IAPHandler::BuyProduct(const std::string& productId) {
  if (!IsInitialized()) {
    app().log.Info("BuyProductID FAIL. Not initialized.");
    return;
  }
  const platform::Product* p = controller->WithID(productId);
  if (!p || !p->availableToPurchase) {
    app().log.Info("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    return;
  }
  app().log.Info(fmt::format("Purchasing product asychronously: '{0}'", productId));
  controller->InitiatePurchase(productId);
}

platform::PurchaseProcessingResult IAPHandler::ProcessPurchase(const platform::Product& purchased) {
  const std::string& id = purchased.definition.id;
  // Premium carries no coins, so there is nothing for the backend to grant and the purchase is
  // completed at once.
  if (id == premium) {
    app().log.Info(fmt::format("ProcessPurchase : PASS. Product {0}", id));
    return platform::PurchaseProcessingResult::Complete;
  }
  // An id that is not in the table is completed as well, so that it does not stay pending.
  if (CoinsOf(id) == 0) return platform::PurchaseProcessingResult::Complete;
  app().log.Info(fmt::format("ProcessPurchase : PASS. Product {0}", id));
  Grant(purchased);
  // Pending keeps the order open while the backend works. Answering Complete here would close it
  // before the coins are granted, and a failed request could not be repeated.
  return platform::PurchaseProcessingResult::Pending;
}

void IAPHandler::Grant(const platform::Product& purchased) {
  engine::App& app = this->app();
  platform::BackendClient* backend = Bridge::Backend();
  // Shared by the missing backend and the error reply. It does not confirm anything, so the order
  // stays pending.
  auto failed = [&app](const std::string& report) {
    Report::Run("Purchase Error !", " If you are charged, \ncontact us for refund!", "OKAY", Report::IconSprite::COIN,
                nullptr, 1, false);
    app.log.Error("Error " + report);
  };
  if (!backend) {
    failed("no backend");
    return;
  }
  // The backend checks the receipt's signature and grants its coins once per order; only then is
  // the store told that the purchase is done.
  pb::RedeemStoreReceiptRequest request{purchased.receipt.payload, purchased.receipt.signature};
  engine::Ref<IAPHandler> self(this);
  // The reply comes after this method has returned, when the purchased reference may no longer be
  // valid, so the callbacks hold their own copy.
  platform::Product product = purchased;
  backend->RedeemStoreReceipt(
      request,
      [self, product](const pb::RedeemStoreReceiptResult& r) {
        if (!self) return;  // not confirmed: the store reports it again at the next start
        // The backend has granted the coins by now, so the order can be closed. The message shows
        // the amount from the reply, not the one in kProducts.
        if (self->controller) self->controller->ConfirmPendingPurchase(product);
        if (QVMenuFeatures* menu = QVMenuFeatures::Instance()) menu->AddCoin(static_cast<float>(r.amount));
        Report::Run("Purchase Completed!", std::to_string(r.amount) + " added your account. Enjoy!", "OKAY",
                    Report::IconSprite::COIN, nullptr, 1, false);
      },
      [self, product, failed](const pb::BackendError& e) {
        if (!self) return;
        // An order the backend granted before (its confirmation was lost) is done: confirm it
        // without a second grant.
        if (e.Is(pb::ErrorCode::ReceiptAlreadyRedeemed)) {
          if (self->controller) self->controller->ConfirmPendingPurchase(product);
          self->app().log.Info(std::string(kLog) + "order " + product.transactionId + " was granted before");
          return;
        }
        failed(platform::BackendClient::ErrorReport(e));
      });
}

// Grant runs only from ProcessPurchase, so a failed purchase has no coins to take back.
void IAPHandler::OnPurchaseFailed(const platform::Product&, platform::PurchaseFailureReason) {}

}  // namespace Quorvel
