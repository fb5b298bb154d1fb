#pragma once
// The purchase service's own record of paid purchases not yet reported complete, per player
// account, kept in one file (JSON, written to a temporary file and renamed over the old one) or
// in memory. It belongs to the store on the device, not to the game's preferences, so deleting
// those never loses a paid purchase.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/Purchases.h"

namespace quorvana {

class PurchaseLedger {
 public:
  using LogFn = std::function<void(std::string)>;
  // An empty path keeps the record in memory only.
  explicit PurchaseLedger(std::filesystem::path file = {}, LogFn log = nullptr);

  void add(const std::string& account, const Purchase& purchase);
  // False when no purchase had that transaction id.
  bool remove(const std::string& transactionId);
  std::vector<Purchase> unfinished(const std::string& account) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string account;
    Purchase purchase;
  };
  void load();
  void save() const;

  std::filesystem::path file_;
  LogFn log_;
  std::vector<Entry> entries_;
};

}  // namespace quorvana
