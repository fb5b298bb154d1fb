#pragma once
// Our own purchase service: the store's payment dialog is an open question that a test, a bot
// or a drawn dialog answers (approve or refuse, or a standing answer for every dialog); a paid
// purchase gets its receipt from the server's store endpoint (signed there, so no client can
// make one) and reaches the listener once, or more often for a store that delivers twice.
// Purchases not reported complete stay in the ledger and come back at the next initialize().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/BackendService.h"
#include "platform/services/PurchaseLedger.h"
#include "platform/services/Purchases.h"

namespace quorvana {

class World;

class StandInPurchases : public Purchases {
 public:
  enum class Answer { Ask, Approve, Refuse };

  StandInPurchases(World& world, std::shared_ptr<BackendService> backend, std::shared_ptr<PurchaseLedger> ledger,
                   std::vector<Product> listing = defaultListing());

  void initialize(const std::vector<ProductDefinition>& products, PurchaseListener& listener) override;
  void detach(PurchaseListener& listener) override;
  bool initialized() const override { return initialized_; }
  void initiatePurchase(const std::string& productId) override;
  std::optional<Product> product(const std::string& productId) const override;
  void confirmPendingPurchase(const std::string& transactionId) override;

  // The product whose payment dialog waits for an answer.
  const std::optional<std::string>& dialogProduct() const { return dialog_; }
  void approve();
  void refuse();
  // How later dialogs answer by themselves (Ask: they wait for approve() or refuse()).
  void setAnswer(Answer answer) { answer_ = answer; }
  // How many times a paid purchase is handed to the listener.
  void setDeliveries(int count) { deliveries_ = count < 1 ? 1 : count; }
  PurchaseLedger& ledger() { return *ledger_; }

  // The listing of the game's five coin packs.
  static std::vector<Product> defaultListing();

 private:
  void post(std::function<void(StandInPurchases&)> call);
  void deliver(const Purchase& purchase);
  void fail(const std::string& productId, PurchaseFailureReason reason);
  std::string account() const { return backend_ ? backend_->loggedInAccount() : std::string(); }

  World& world_;
  std::shared_ptr<BackendService> backend_;
  std::shared_ptr<PurchaseLedger> ledger_;
  std::vector<Product> listing_;
  std::vector<std::string> registered_;
  PurchaseListener* listener_ = nullptr;
  PurchaseExtensions extensions_;
  bool initialized_ = false;
  std::optional<std::string> dialog_;
  bool paying_ = false;  // a receipt is on its way from the server
  Answer answer_ = Answer::Ask;
  int deliveries_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvana
