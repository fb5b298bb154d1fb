#pragma once
// Coin packs bought with real money through the device's purchase service. A paid purchase is
// granted by redeeming its receipt at the server, which checks the signature and applies the
// pack's coins once per transaction however often the receipt arrives; only while the local
// player's record is loaded (a purchase delivered before waits for it), and the purchase is
// reported complete only once the server has answered. One that found no answer stays with the
// service and comes back at the next start; a receipt the server refuses is consumed unpaid,
// except one of another account, which stays with the service for that account's next login.
#include <array>
#include <map>
#include <string>

#include "platform/services/Backoff.h"
#include "platform/core/Component.h"
#include "platform/services/Purchases.h"

namespace quorvana {

struct CoinPack {
  const char* productId;
  int coins;
};

class IAPController : public Cloneable<IAPController>, public PurchaseListener {
 public:
  // Store entry i (1 to 5) sells kCoinPacks[i - 1]; the field names are historic.
  static constexpr std::array<CoinPack, 5> kCoinPacks{{{"pool_5000_coins", 5000},
                                                       {"pool_10000_coins", 10000},
                                                       {"pool_25000_coins", 25000},
                                                       {"pool_75000_coins", 75000},
                                                       {"pool_200000_coins", 200000}}};
  static constexpr const char* SKU_1000_COINS = kCoinPacks[0].productId;
  static constexpr const char* SKU_5000_COINS = kCoinPacks[1].productId;
  static constexpr const char* SKU_10000_COINS = kCoinPacks[2].productId;
  static constexpr const char* SKU_50000_COINS = kCoinPacks[3].productId;
  static constexpr const char* SKU_100000_COINS = kCoinPacks[4].productId;

  Purchases* controller = nullptr;  // set once initialised
  PurchaseExtensions* extensions = nullptr;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnPurchaseClicked(int index);
  PurchaseProcessingResult ProcessPurchase(const Purchase& purchase) override;
  void OnInitialized(Purchases& store, PurchaseExtensions& extras) override;
  void OnInitializeFailed(InitializationFailureReason reason) override;
  void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) override;

  // What the last purchase came to, in words for the player (a failure says why); `noticeSerial`
  // counts the notices so a screen shows each once.
  std::string notice;
  int noticeSerial = 0;
  static std::string failureText(PurchaseFailureReason reason);

  // The store's price text of entry `index`, empty before initialisation.
  std::string priceText(int index) const;
  // The controller the registry holds, if it still exists.
  static IAPController* registered(World& world);
  // Purchases waiting for the record or for the server's answer.
  std::size_t unfinished() const { return grants_.size(); }

 private:
  struct Grant {
    Purchase purchase;
    int coins = 0;
    std::string account;  // logged in when it arrived; only that account redeems it
    bool inFlight = false;
  };
  void redeem(Grant& grant);
  void tell(std::string text);
  void answered(const std::string& transactionId, bool retry, bool applied, const std::string& detail, bool keep);

  std::map<std::string, Grant> grants_;  // by transaction id
  Backoff backoff_;
  bool registered_ = false;
};

}  // namespace quorvana
