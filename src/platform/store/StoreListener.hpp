#pragma once
// What the store tells the game: that it is ready (with its controller and extensions) or failed to
// start, that a product was bought (the game answers Complete, or Pending until it confirms), and
// that a purchase failed. Called on the App's main thread.
#include "platform/store/StoreTypes.hpp"

namespace platform {

class StoreController;
class StoreExtensions;

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized(StoreController& controller, StoreExtensions& extensions) = 0;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  virtual PurchaseProcessingResult ProcessPurchase(const Product& purchased) = 0;
  virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

}  // namespace platform
