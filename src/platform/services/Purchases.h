#pragma once
// The platform's in-app purchase service as the game sees it: products registered by id, a
// purchase started by product id, and the service's answers through a PurchaseListener. A
// purchase the listener leaves Pending stays with the service and is delivered again at the
// next initialisation until confirmPendingPurchase() reports it complete. Answers arrive
// later, on the world's main thread, never inside the call.
#include <optional>
#include <string>
#include <vector>

namespace quorvana {

enum class ProductType { Consumable, NonConsumable };
enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  Unknown,
};
const char* reasonName(InitializationFailureReason reason);
const char* reasonName(PurchaseFailureReason reason);

struct ProductDefinition {
  std::string id;
  ProductType type = ProductType::Consumable;
};

// A product as the store lists it.
struct Product {
  std::string id;
  std::string title;
  std::string localizedPriceString;  // "$0.99"
};

// A paid purchase. `receipt` is the store's signed proof, checked by the game's server.
struct Purchase {
  std::string productId;
  std::string transactionId;
  std::string receipt;
};

enum class PurchaseProcessingResult { Complete, Pending };

// Kept by the listener and not used by the game; room for platform extras.
struct PurchaseExtensions {};

class Purchases;

class PurchaseListener {
 public:
  virtual ~PurchaseListener() = default;
  virtual void OnInitialized(Purchases& controller, PurchaseExtensions& extensions) = 0;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  // Complete: the service forgets the purchase. Pending: it keeps it for confirmPendingPurchase.
  virtual PurchaseProcessingResult ProcessPurchase(const Purchase& purchase) = 0;
  virtual void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) = 0;
};

class Purchases {
 public:
  virtual ~Purchases() = default;
  // Registers the products and answers `listener` (OnInitialized or OnInitializeFailed); then
  // delivers again every purchase left pending for the logged-in player.
  virtual void initialize(const std::vector<ProductDefinition>& products, PurchaseListener& listener) = 0;
  // The listener is going away: nothing reaches it any more.
  virtual void detach(PurchaseListener& listener) = 0;
  virtual bool initialized() const = 0;
  // Opens the store's payment dialog for the product; the answer is ProcessPurchase or
  // OnPurchaseFailed.
  virtual void initiatePurchase(const std::string& productId) = 0;
  virtual std::optional<Product> product(const std::string& productId) const = 0;
  virtual void confirmPendingPurchase(const std::string& transactionId) = 0;
};

}  // namespace quorvana
