/*
 * Plays a purchase from request to confirmation without a real payment, on timers that
 * OnMainThread polls. InitiatePurchase only queues a due time in running_; a later OnMainThread
 * turn takes it out and calls Complete, which builds the receipt, adds the product to pending_,
 * saves and reports it. The entry leaves pending_ through ConfirmPendingPurchase, at once or
 * later, depending on the listener's answer. Initialize has to be followed by an OnMainThread turn
 * before a purchase is accepted.
 */
#include "platform/store/DesktopStore.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/App.hpp"
#include "engine/SecureRandom.hpp"
#include "protocol/backend/StoreReceipt.hpp"

namespace platform {

namespace pb = protocol::backend;

namespace {

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  engine::SecureRandomBytes(raw.data(), raw.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace

DesktopStoreConfig DesktopStoreConfig::Parse(const std::string& text) {
  // With exceptions off, malformed text parses to a discarded value, which is no object either, so
  // both cases end in the same error.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("store config: not a JSON object");
  DesktopStoreConfig c;
  if (j.contains("prices")) {
    if (!j["prices"].is_object()) throw std::runtime_error("store config: \"prices\" must be an object");
    for (const auto& [id, price] : j["prices"].items()) {
      if (!price.is_string()) throw std::runtime_error("store config: \"prices." + id + "\" must be a text");
      c.prices[id] = price.get<std::string>();
    }
  }
  if (j.contains("purchaseDelaySeconds")) {
    const auto& d = j["purchaseDelaySeconds"];
    // The type is tested first because get<double>() throws its own exception on a non-number.
    // Both ends are allowed; 0 makes a purchase due at once.
    if (!d.is_number() || d.get<double>() < 0 || d.get<double>() > 60)
      throw std::runtime_error("store config: \"purchaseDelaySeconds\": 0 to 60 seconds");
    c.purchaseDelaySeconds = d.get<double>();
  }
  return c;
}

DesktopStore::DesktopStore(engine::App& app, DesktopStoreConfig config) : app_(app), config_(std::move(config)) {
  LoadPending();
}

DesktopStore::~DesktopStore() = default;

void DesktopStore::Initialize(StoreListener& listener, const std::vector<ProductDefinition>& products) {
  listener_ = &listener;
  products_.clear();
  for (const auto& d : products) {
    Product p;
    p.definition = d;
    const auto price = config_.prices.find(d.id);
    p.availableToPurchase = price != config_.prices.end();
    if (p.availableToPurchase) p.localizedPriceString = price->second;
    products_.push_back(std::move(p));
  }
  // Purchases are refused again until OnMainThread has answered, even if an earlier initialisation
  // had succeeded; running_ and pending_ are kept.
  initialized_ = false;
  initializing_ = true;  // answered on the next main-thread turn, never inside the call
}

void DesktopStore::RemoveListener(StoreListener& listener) {
  if (listener_ == &listener) listener_ = nullptr;
}

void DesktopStore::OnMainThread() {
  if (initializing_) {
    initializing_ = false;
    if (!listener_) return;
    if (config_.failInitialize) {
      listener_->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
      return;
    }
    // Set before the callback, so the listener can already start a purchase from inside
    // OnInitialized.
    initialized_ = true;
    listener_->OnInitialized(*this, *this);
    // Purchases a previous run left unconfirmed come back until the game confirms them.
    for (const Product& p : std::vector<Product>(pending_))
      if (listener_) Report(p);
  }
  const double now = app_.time.realtimeSinceStartup;
  // The index moves on only past an entry that stays, since erase shifts the next one into slot i.
  // With a delay of 0.5, a purchase asked for at 10.0 is due at 10.5 and completes on the first
  // turn at or after that.
  for (std::size_t i = 0; i < running_.size();) {
    if (running_[i].due > now) {
      ++i;
      continue;
    }
    // Copied and erased before Complete runs: the listener may start another purchase from its
    // callback, and push_back could move the entries.
    const std::string id = running_[i].productId;
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    Complete(id);
  }
}

const Product* DesktopStore::WithID(const std::string& id) const {
  for (const auto& p : products_)
    if (p.definition.id == id) return &p;
  return nullptr;
}

Product* DesktopStore::Find(const std::string& id) {
  for (auto& p : products_)
    if (p.definition.id == id) return &p;
  return nullptr;
}

void DesktopStore::InitiatePurchase(const std::string& productId) {
  Product* p = Find(productId);
  // Refusals are reported inside this call, while an accepted purchase is reported from a later
  // OnMainThread turn.
  if (!initialized_ || !p || !p->availableToPurchase) {
    if (listener_) {
      Product unknown;
      unknown.definition.id = productId;
      listener_->OnPurchaseFailed(p ? *p : unknown, PurchaseFailureReason::ProductUnavailable);
    }
    return;
  }
  const bool busy =
      std::any_of(running_.begin(), running_.end(), [&](const Running& r) { return r.productId == productId; }) ||
      std::any_of(pending_.begin(), pending_.end(), [&](const Product& q) { return q.definition.id == productId; });
  if (busy) {
    if (listener_) listener_->OnPurchaseFailed(*p, PurchaseFailureReason::ExistingPurchasePending);
    return;
  }
  running_.push_back({productId, app_.time.realtimeSinceStartup + config_.purchaseDelaySeconds});
}

void DesktopStore::Complete(const std::string& productId) {
  Product* p = Find(productId);
  if (!p) return;
  pb::StoreReceiptPayload payload;
  payload.orderId = "SANDBOX." + RandomHex(12);
  payload.productId = productId;
  payload.sandbox = true;  // a live backend refuses it; the embedded one and sandbox servers take it
  payload.purchaseTime =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  p->transactionId = payload.orderId;
  p->receipt.payload = pb::StoreReceipt::MakePayload(payload);
  // Signs the stored text itself, since a signature holds only for the exact bytes it was made
  // over.
  p->receipt.signature = config_.secretKey.empty() ? "" : pb::StoreReceipt::Sign(config_.secretKey, p->receipt.payload);
  if (p->receipt.signature.empty()) app_.log.Error("store: the sandbox has no signing key; the receipt is unsigned");
  // Kept before the game hears of it, so a crash in between loses nothing.
  pending_.push_back(*p);
  SavePending();
  Report(*p);
}

// Can erase from pending_ when the listener answers Complete, which is why OnMainThread walks a
// copy of the list. Without a listener the purchase just stays pending.
void DesktopStore::Report(const Product& purchase) {
  if (!listener_) return;
  if (listener_->ProcessPurchase(purchase) == PurchaseProcessingResult::Complete) ConfirmPendingPurchase(purchase);
}

void DesktopStore::ConfirmPendingPurchase(const Product& product) {
  // Matched by transaction, not by product. Confirming the same purchase twice removes nothing the
  // second time and writes no file.
  const auto before = pending_.size();
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const Product& q) { return q.transactionId == product.transactionId; }),
                 pending_.end());
  if (pending_.size() != before) SavePending();
}

void DesktopStore::LoadPending() {
  if (config_.pendingFile.empty()) return;
  std::ifstream in(config_.pendingFile);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_array()) {
    app_.log.Error("store: " + config_.pendingFile.string() + " is not a list of purchases; ignored");
    return;
  }
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    auto str = [&](const char* key) {
      return e.contains(key) && e[key].is_string() ? e[key].get<std::string>() : std::string();
    };
    Product p;
    p.definition.id = str("productId");
    p.transactionId = str("transactionId");
    p.receipt.payload = str("payload");
    p.receipt.signature = str("signature");
    // Both ids are required, for the busy check and for confirmation; the receipt fields may be
    // empty. Price and availability are not stored, so a restored product has neither.
    if (!p.definition.id.empty() && !p.transactionId.empty()) pending_.push_back(std::move(p));
  }
}

// Writes the whole list beside the target and renames it over, so a failed write leaves the former
// file in place.
void DesktopStore::SavePending() const {
  if (config_.pendingFile.empty()) return;
  nlohmann::json j = nlohmann::json::array();
  for (const auto& p : pending_)
    j.push_back({{"productId", p.definition.id},
                 {"transactionId", p.transactionId},
                 {"payload", p.receipt.payload},
                 {"signature", p.receipt.signature}});
  std::error_code ec;
  std::filesystem::create_directories(config_.pendingFile.parent_path(), ec);
  const auto temp = config_.pendingFile.string() + ".tmp";
  {
    // The stream's scope ends before the rename, so the file is flushed and closed by then.
    std::ofstream out(temp, std::ios::trunc);
    out << j.dump(2);
    if (!out) {
      app_.log.Error("store: cannot write " + temp);
      return;
    }
  }
  std::filesystem::rename(temp, config_.pendingFile, ec);
  if (ec) app_.log.Error("store: cannot replace " + config_.pendingFile.string());
}

}  // namespace platform
