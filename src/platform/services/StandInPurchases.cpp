/*
 * Runs purchases from the payment dialog to the listener. initialize() registers the products,
 * initiatePurchase() opens a dialog for one of them, and approve() asks the backend for a receipt,
 * records the purchase in the ledger and delivers it. The listener is called through post(), so it
 * never hears back inside its own call. One purchase is under way at a time: dialog_ covers the
 * wait for an answer, paying_ the wait for the receipt.
 */
#include "platform/services/StandInPurchases.h"

#include <algorithm>

#include "platform/core/World.h"

namespace quorvana {

const char* reasonName(InitializationFailureReason reason) {
  switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
  }
  // Reached only by a value outside the enum, since each named reason returns above.
  return "Unknown";
}

const char* reasonName(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::Unknown: break;
  }
  return "Unknown";
}

// initialize() matches products by these ids, and one without an entry here cannot be bought. The
// prices are display text.
std::vector<Product> StandInPurchases::defaultListing() {
  return {{"pool_5000_coins", "5 000 coins", "$0.99"},
          {"pool_10000_coins", "10 000 coins", "$1.99"},
          {"pool_25000_coins", "25 000 coins", "$3.99"},
          {"pool_75000_coins", "75 000 coins", "$9.99"},
          {"pool_200000_coins", "200 000 coins", "$19.99"}};
}

StandInPurchases::StandInPurchases(World& world, std::shared_ptr<BackendService> backend,
                                   std::shared_ptr<PurchaseLedger> ledger, std::vector<Product> listing)
    : world_(world), backend_(std::move(backend)), ledger_(std::move(ledger)), listing_(std::move(listing)) {
  // Later code uses the ledger without checking it, so a caller who passes none gets a default
  // one.
  if (!ledger_) ledger_ = std::make_shared<PurchaseLedger>();
}

// The weak pointer expires with this object, so a call still queued at that time is dropped
// instead of running on a dead one.
void StandInPurchases::post(std::function<void(StandInPurchases&)> call) {
  std::weak_ptr<int> alive = alive_;
  world_.post([this, alive, call = std::move(call)] {
    if (alive.lock()) call(*this);
  });
}

void StandInPurchases::initialize(const std::vector<ProductDefinition>& products, PurchaseListener& listener) {
  // Kept as a plain pointer: the listener must call detach() before it goes away. Queued calls
  // read the pointer when they run and do nothing once it is null.
  listener_ = &listener;
  registered_.clear();
  // Products that the listing does not know are left out silently; only when none remain does
  // initialization fail.
  for (const auto& definition : products)
    if (product(definition.id)) registered_.push_back(definition.id);
  post([](StandInPurchases& self) {
    if (!self.listener_) return;
    if (!self.backend_) return self.listener_->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
    if (self.registered_.empty()) return self.listener_->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
    self.initialized_ = true;
    self.listener_->OnInitialized(self, self.extensions_);
    // Paid before and never reported complete: hand them over again.
    for (const auto& purchase : self.ledger_->unfinished(self.account())) self.deliver(purchase);
  });
}

// Only the current listener can detach, so an old one leaving late does not cut off its successor.
void StandInPurchases::detach(PurchaseListener& listener) {
  if (listener_ == &listener) listener_ = nullptr;
}

std::optional<Product> StandInPurchases::product(const std::string& productId) const {
  for (const auto& p : listing_)
    if (p.id == productId) return p;
  return std::nullopt;
}

void StandInPurchases::initiatePurchase(const std::string& productId) {
  if (!initialized_) return fail(productId, PurchaseFailureReason::PurchasingUnavailable);
  if (std::find(registered_.begin(), registered_.end(), productId) == registered_.end())
    return fail(productId, PurchaseFailureReason::ProductUnavailable);
  // Only the new request fails here; the purchase already under way goes on undisturbed.
  if (dialog_ || paying_) return fail(productId, PurchaseFailureReason::ExistingPurchasePending);
  dialog_ = productId;
  // With a standing answer the dialog closes again within this call. With Ask it stays open until
  // approve() or refuse().
  if (answer_ == Answer::Approve) approve();
  if (answer_ == Answer::Refuse) refuse();
}

void StandInPurchases::refuse() {
  if (!dialog_) return;
  const std::string productId = *dialog_;
  dialog_.reset();
  fail(productId, PurchaseFailureReason::UserCancelled);
}

void StandInPurchases::approve() {
  if (!dialog_) return;
  const std::string productId = *dialog_;
  dialog_.reset();
  paying_ = true;
  std::weak_ptr<int> alive = alive_;
  // The payer is noted before the request goes out, so the purchase is booked to that account even
  // if another one is logged in when the receipt arrives.
  const std::string payer = account();
  // No check for a missing backend is needed: a dialog opens only after initialization, which
  // fails without one. The backend is shared and may outlive this object, hence the alive test.
  backend_->storePurchase(productId, [this, alive, productId, payer](BackendResult result, StoreReceipt receipt) {
    if (!alive.lock()) return;
    paying_ = false;
    // A transport failure means the server gave no verdict and counts as unavailable; any other
    // refusal counts as a declined payment.
    if (!result.ok) return fail(productId, result.transport ? PurchaseFailureReason::PurchasingUnavailable
                                                            : PurchaseFailureReason::PaymentDeclined);
    const Purchase purchase{receipt.productId, receipt.transactionId, receipt.receipt};
    ledger_->add(payer, purchase);  // paid: kept until reported complete
    // With deliveries_ at 2 the listener gets the same transaction twice, even if it completed the
    // first, so it has to recognize a repeated id.
    for (int i = 0; i < deliveries_; ++i) deliver(purchase);
  });
}

// A purchase leaves the ledger only on Complete. With no listener, or with another answer, it
// stays until confirmPendingPurchase() or a later delivery.
void StandInPurchases::deliver(const Purchase& purchase) {
  post([purchase](StandInPurchases& self) {
    if (!self.listener_) return;
    if (self.listener_->ProcessPurchase(purchase) == PurchaseProcessingResult::Complete)
      self.ledger_->remove(purchase.transactionId);
  });
}

void StandInPurchases::confirmPendingPurchase(const std::string& transactionId) { ledger_->remove(transactionId); }

void StandInPurchases::fail(const std::string& productId, PurchaseFailureReason reason) {
  post([productId, reason](StandInPurchases& self) {
    if (self.listener_) self.listener_->OnPurchaseFailed(productId, reason);
  });
}

}  // namespace quorvana
