#pragma once
// Store purchases: the six products (a "premium" unlock and five coin packs), their localised
// prices, and the grant of a bought coin pack. The receipt goes to the backend, which checks its
// signature and adds the pack's coins once per order; the purchase is confirmed to the store only
// after that, and stays pending otherwise (the store reports it again at the next start).
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "platform/store/StoreService.hpp"

namespace engine::ui {
class Text;
}

namespace Quorvel {

class IAPHandler : public engine::Component, public platform::StoreListener {
 public:
  platform::StoreController* controller = nullptr;
  platform::StoreExtensions* extensions = nullptr;
  engine::Ref<engine::ui::Text> price_01, price_02, price_03, price_04, price_05, price_06;

  static constexpr const char* premium = "premium";
  static constexpr const char* coin_500 = "coin_500";
  static constexpr const char* coin_1100 = "coin_1100";
  static constexpr const char* coin_2500 = "coin_2500";
  static constexpr const char* coin_5800 = "coin_5800";
  static constexpr const char* coin_8500 = "coin_8500";
  static constexpr const char* premium_google = "com.vantrell.ops.premium";
  static constexpr const char* coin_500_google = "com.vantrell.ops.coin_500";
  static constexpr const char* coin_1100_google = "com.vantrell.ops.coin_1100";
  static constexpr const char* coin_2500_google = "com.vantrell.ops.coin_2500";
  static constexpr const char* coin_5800_google = "com.vantrell.ops.coin_5800";
  static constexpr const char* coin_8500_google = "com.vantrell.ops.coin_8500";

  void Start() override;
  void OnDestroy() override;

  void OnInitialized(platform::StoreController& controller, platform::StoreExtensions& extensions) override;
  void OnInitializeFailed(platform::InitializationFailureReason reason) override;
  platform::PurchaseProcessingResult ProcessPurchase(const platform::Product& purchased) override;
  void OnPurchaseFailed(const platform::Product& product, platform::PurchaseFailureReason reason) override;

  void BuyProduct(const std::string& productId);
  bool IsInitialized() const { return controller != nullptr; }
  // The coins of a coin pack; 0 for any other product.
  static int CoinsOf(const std::string& productId);

  static constexpr const char* kLog = "IAPHandler.cs  ";

 private:
  void Grant(const platform::Product& purchased);
};

}  // namespace Quorvel
