#pragma once
// What the store deals in: product definitions (id, type, the id in each store), products with
// their localised price and availability, and the purchase a listener is told about.
#include <map>
#include <string>

namespace platform {

enum class ProductType { Consumable, NonConsumable, Subscription };

struct ProductDefinition {
  std::string id;
  ProductType type = ProductType::Consumable;
  std::map<std::string, std::string> storeIds;  // store name -> the product's id in that store
};

// A receipt as the store hands it out: its payload text exactly as signed, and the signature.
struct StoreReceiptData {
  std::string payload;
  std::string signature;  // base64
};

struct Product {
  ProductDefinition definition;
  std::string localizedPriceString;  // e.g. "$0.99"
  bool availableToPurchase = false;
  std::string transactionId;  // of the latest purchase; empty when none
  StoreReceiptData receipt;   // of the latest purchase
  bool hasReceipt() const { return !receipt.payload.empty(); }
};

enum class PurchaseProcessingResult { Complete, Pending };

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  Unknown
};

const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);

}  // namespace platform
