#pragma once
// The desktop's sandbox store: products and localised prices from config, purchases that complete
// after a short delay with a receipt signed by the sandbox's own Ed25519 key (the backend checks it
// with the matching public key). Purchases the game has not confirmed are kept in a file and
// reported again at the next initialisation.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/StoreService.hpp"

namespace engine {
class App;
}

namespace platform {

struct DesktopStoreConfig {
  std::map<std::string, std::string> prices;  // product id -> localised price; products without one are unavailable
  double purchaseDelaySeconds = 0.5;
  std::string secretKey;              // base64 Ed25519 secret key of the sandbox; empty: receipts go unsigned
  std::filesystem::path pendingFile;  // unconfirmed purchases; empty keeps them in memory
  bool failInitialize = false;        // a store that cannot start (tests)

  // Reads assets/store/store.json-style text ({"prices": {...}, "purchaseDelaySeconds": s});
  // throws std::runtime_error naming a bad key. The key never comes from this file.
  static DesktopStoreConfig Parse(const std::string& text);
};

class DesktopStore final : public StoreService, private StoreController, private StoreExtensions {
 public:
  DesktopStore(engine::App& app, DesktopStoreConfig config);
  ~DesktopStore() override;

  void Initialize(StoreListener& listener, const std::vector<ProductDefinition>& products) override;
  void RemoveListener(StoreListener& listener) override;
  void OnMainThread() override;

  bool initialized() const { return initialized_; }

 private:
  const Product* WithID(const std::string& id) const override;
  std::vector<Product> all() const override { return products_; }
  void InitiatePurchase(const std::string& productId) override;
  void ConfirmPendingPurchase(const Product& product) override;
  std::vector<Product> pendingPurchases() const override { return pending_; }

  Product* Find(const std::string& id);
  void Complete(const std::string& productId);
  void Report(const Product& purchase);
  void LoadPending();
  void SavePending() const;

  engine::App& app_;
  DesktopStoreConfig config_;
  StoreListener* listener_ = nullptr;
  std::vector<Product> products_;
  std::vector<Product> pending_;
  struct Running {
    std::string productId;
    double due = 0;
  };
  std::vector<Running> running_;
  bool initializing_ = false;
  bool initialized_ = false;
};

}  // namespace platform
