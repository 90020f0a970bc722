#pragma once
// The app store: configure the products and initialise with a listener; once initialised the
// controller looks products up, starts purchases and confirms pending ones. A purchase the game
// left pending is reported again at the next initialisation until it is confirmed.
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "platform/store/StoreListener.hpp"
#include "platform/store/StoreTypes.hpp"

namespace platform {

class StoreController {
 public:
  virtual ~StoreController() = default;
  // The product with that id, or null.
  virtual const Product* WithID(const std::string& id) const = 0;
  virtual std::vector<Product> all() const = 0;
  virtual void InitiatePurchase(const std::string& productId) = 0;
  virtual void ConfirmPendingPurchase(const Product& product) = 0;
  // Purchases reported to the game and not yet confirmed.
  virtual std::vector<Product> pendingPurchases() const = 0;
};

// Store-specific extras (none on the desktop).
class StoreExtensions {
 public:
  virtual ~StoreExtensions() = default;
};

class StoreService : public engine::AppService {
 public:
  // The listener must outlive the store's calls or leave with RemoveListener.
  virtual void Initialize(StoreListener& listener, const std::vector<ProductDefinition>& products) = 0;
  virtual void RemoveListener(StoreListener& listener) = 0;

  static constexpr const char* kStoreName = "GooglePlay";
};

}  // namespace platform
