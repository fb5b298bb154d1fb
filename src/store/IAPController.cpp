/*
 * Takes a coin pack from the click to the confirmed purchase. OnPurchaseClicked starts it at the
 * store, ProcessPurchase files the delivered purchase in grants_, Update picks the grants that may
 * go out, and redeem sends the receipt. The reply reaches answered, which either starts a wait for
 * another try or drops the grant and settles it with the service. The entry in grants_, keyed by
 * transaction id, ties these steps together. Only the controller registered in GameManager takes
 * part; Start destroys a second one.
 */
#include "store/IAPController.h"

#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/CoinText.h"
#include "state/MyPlayerData.h"
#include "store/StoreAccount.h"

namespace quorvana {

IAPController* IAPController::registered(World& world) {
  // The cast gives null both when the registry is empty and when it holds another kind of
  // component.
  return dynamic_cast<IAPController*>(GameManager::Instance(world).IAPControl.get());
}

void IAPController::Start() {
  GameManager& gm = GameManager::Instance(world());
  if (IAPController* live = registered(world()); live && live != this) {
    world().destroy(gameObject());  // one controller serves the whole run
    return;
  }
  world().dontDestroyOnLoad(gameObject());
  gm.IAPControl = Ref<Component>(this);
  // Marks the controller that has to detach in OnDestroy. A duplicate destroyed above never sets
  // it, so its end leaves the live one attached.
  registered_ = true;
  auto purchases = services(world()).purchases;
  if (!purchases) {
    OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
    return;
  }
  std::vector<ProductDefinition> products;
  // Declared consumable so that the same pack can be bought again once its earlier purchase is
  // confirmed.
  for (const auto& pack : kCoinPacks) products.push_back({pack.productId, ProductType::Consumable});
  purchases->initialize(products, *this);
}

void IAPController::OnDestroy() {
  if (!registered_) return;
  if (auto purchases = services(world()).purchases) purchases->detach(*this);
}

void IAPController::OnInitialized(Purchases& store, PurchaseExtensions& extras) {
  log().write("IAP Initizalization complete!!");
  controller = &store;
  extensions = &extras;
}

void IAPController::OnInitializeFailed(InitializationFailureReason reason) {
  log().write(std::string("IAP Initizalization FAILED!! ") + reasonName(reason));
}

void IAPController::OnPurchaseFailed(const std::string&, PurchaseFailureReason reason) {
  log().write(std::string("IAP purchase FAILED!! ") + reasonName(reason));
  tell(failureText(reason));
}

std::string IAPController::failureText(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::UserCancelled: return "Purchase cancelled: nothing was paid.";
    case PurchaseFailureReason::PaymentDeclined: return "The payment was declined: nothing was paid.";
    case PurchaseFailureReason::PurchasingUnavailable: return "The store cannot be reached now: try again later.";
    case PurchaseFailureReason::ExistingPurchasePending: return "Another purchase is still being completed.";
    case PurchaseFailureReason::ProductUnavailable: return "This pack is not on sale now.";
    case PurchaseFailureReason::SignatureInvalid: return "The store's receipt could not be checked.";
    case PurchaseFailureReason::Unknown: break;
  }
  return "The purchase failed.";
}

void IAPController::tell(std::string text) {
  notice = std::move(text);
  ++noticeSerial;
}

void IAPController::OnPurchaseClicked(int index) {
  // Entries count from 1: entry 3 sells kCoinPacks[2] with 25000 coins, while 0 and 6 are ignored.
  if (index < 1 || index > static_cast<int>(kCoinPacks.size())) return;
  if (!controller) {
    tell("The store is not ready yet: try again in a moment.");
    return;
  }
  controller->initiatePurchase(kCoinPacks[static_cast<std::size_t>(index - 1)].productId);
}

std::string IAPController::priceText(int index) const {
  if (!controller || index < 1 || index > static_cast<int>(kCoinPacks.size())) return {};
  const auto product = controller->product(kCoinPacks[static_cast<std::size_t>(index - 1)].productId);
  // Also empty when the store has no such product.
  return product ? product->localizedPriceString : std::string();
}

PurchaseProcessingResult IAPController::ProcessPurchase(const Purchase& purchase) {
  const CoinPack* pack = nullptr;
  for (const auto& candidate : kCoinPacks)
    if (purchase.productId == candidate.productId) pack = &candidate;
  if (!pack) {
    log().write("IAP unknown product " + purchase.productId.substr(0, 64) + " consumed without coins");
    // Without a known pack there is no amount to grant, so the purchase is closed at once.
    return PurchaseProcessingResult::Complete;
  }
  // The same transaction delivered again while it is being granted is the same grant.
  if (!grants_.count(purchase.transactionId)) {
    auto backend = services(world()).backend;
    grants_[purchase.transactionId] = Grant{purchase, pack->coins, backend ? backend->loggedInAccount() : std::string(), false};
    log().write("IAP purchase of " + purchase.productId + " waits for the server");
  }
  Update();
  // Keeps the purchase open at the service; answered confirms it later.
  return PurchaseProcessingResult::Pending;
}

void IAPController::Update() {
  // RetryGrants serves as a timer only: its callback is empty, but while it is pending no grant
  // goes out, not even a new one.
  if (grants_.empty() || IsInvoking("RetryGrants")) return;
  // Only while the local player's record is loaded, so its coins follow the server's.
  if (!storeRecordLoaded(world())) return;
  auto backend = services(world()).backend;
  const std::string account = backend ? backend->loggedInAccount() : std::string();
  // The ids are collected first and looked up again, because an answer arriving within redeem
  // would erase from grants_ and break a loop running over it.
  std::vector<std::string> due;
  for (const auto& [id, grant] : grants_)
    if (!grant.inFlight && grant.account == account) due.push_back(id);
  for (const auto& id : due)
    if (auto it = grants_.find(id); it != grants_.end()) redeem(it->second);
}

void IAPController::redeem(Grant& grant) {
  auto backend = services(world()).backend;
  if (!backend || backend->loggedInAccount().empty()) return;
  // Keeps later frames from sending the same receipt again before the answer is in.
  grant.inFlight = true;
  Ref<IAPController> self(this);
  const std::string id = grant.purchase.transactionId;
  // Through the device's write queue, so the local coins follow the server's balance in order
  // with every other coin change.
  PlayerDataSync::of(world()).addCoinsOnce(grant.coins, "", grant.purchase.receipt, [self, id](BackendResult result, CoinChange change) {
    IAPController* iap = self.get();
    if (!iap) return;
    // These two codes are final answers; another failure counts as no answer and is tried again.
    const bool foreign = !result.ok && result.code == "receipt_not_yours";
    const bool refused = foreign || (!result.ok && result.code == "invalid_receipt");
    iap->answered(id, !result.ok && !refused, change.applied, result.ok ? "" : result.error, foreign);
  });
}

void IAPController::answered(const std::string& transactionId, bool retry, bool applied, const std::string& detail,
                             bool keep) {
  auto it = grants_.find(transactionId);
  // An answer for a grant that is already settled changes nothing.
  if (it == grants_.end()) return;
  Grant& grant = it->second;
  grant.inFlight = false;
  if (retry) {
    const double delay = backoff_.next();
    log().write("IAP grant found no answer, again in " + std::to_string(delay) + " s: " + detail);
    Invoke("RetryGrants", delay, [] {});
    return;
  }
  backoff_.reset();
  // Three ends are told apart here: a detail means refused, applied means the coins were added
  // now, and neither means the server had granted this transaction before.
  if (!detail.empty()) {
    log().write("IAP receipt refused: " + detail);
    tell("The server refused the store's receipt: no coins were added.");
  } else if (applied) {
    log().write("IAP coins granted: " + std::to_string(grant.coins));
    tell(coinText(static_cast<std::int64_t>(grant.coins)) + " coins added.");
  } else {
    log().write("IAP purchase was granted before: " + grant.purchase.productId);
  }
  // Copied before the erase, which destroys the grant this id belongs to.
  const std::string id = grant.purchase.transactionId;
  grants_.erase(it);
  if (keep) return;  // another account's: it stays with the service for that account
  // Without a controller, because initialisation has not finished, the service itself is told.
  if (controller) controller->confirmPendingPurchase(id);
  else if (auto purchases = services(world()).purchases) purchases->confirmPendingPurchase(id);
}

}  // namespace quorvana
