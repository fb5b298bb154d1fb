/*
 * Remembers paid purchases until remove() is called with their transaction id. The list is read
 * from a JSON file at construction, and each add or remove that changes it rewrites that file. The
 * transaction id identifies an entry across all accounts, while unfinished() selects by account
 * and returns copies in the order they were added.
 */
#include "platform/services/PurchaseLedger.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/services/AtomicFile.h"

namespace quorvana {

using nlohmann::json;

PurchaseLedger::PurchaseLedger(std::filesystem::path file, LogFn log) : file_(std::move(file)), log_(std::move(log)) { load(); }

void PurchaseLedger::load() {
  if (file_.empty() || !std::filesystem::exists(file_)) return;
  std::ifstream in(file_);
  const json all = json::parse(in, nullptr, false);
  if (!all.is_array()) {
    if (log_) log_("Purchase record unreadable, starting empty: " + file_.filename().string());
    return;
  }
  for (const auto& item : all) {
    // A missing or non-text field reads as empty, so one check below covers both; an empty account
    // or product id is still accepted.
    const auto field = [&](const char* key) {
      return item.is_object() && item.contains(key) && item[key].is_string() ? item[key].get<std::string>() : std::string();
    };
    Entry entry{field("account"), {field("productId"), field("transactionId"), field("receipt")}};
    if (entry.purchase.transactionId.empty() || entry.purchase.receipt.empty()) {
      if (log_) log_("Purchase record entry dropped: it lacks its transaction or receipt");
      continue;
    }
    entries_.push_back(std::move(entry));
  }
}

void PurchaseLedger::save() const {
  if (file_.empty()) return;
  json all = json::array();
  for (const auto& e : entries_)
    all.push_back({{"account", e.account},
                   {"productId", e.purchase.productId},
                   {"transactionId", e.purchase.transactionId},
                   {"receipt", e.purchase.receipt}});
  std::string error;
  if (!replaceFileContents(file_, all.dump(), error) && log_) log_("Purchase record not saved: " + error);
}

void PurchaseLedger::add(const std::string& account, const Purchase& purchase) {
  // Adding a known transaction again changes nothing: the first entry stays, with its account and
  // receipt, and no file is written.
  for (const auto& e : entries_)
    if (e.purchase.transactionId == purchase.transactionId) return;
  entries_.push_back({account, purchase});
  save();
}

bool PurchaseLedger::remove(const std::string& transactionId) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return e.purchase.transactionId == transactionId; });
  // An unchanged count means nothing matched, so the file is left alone.
  if (entries_.size() == before) return false;
  save();
  return true;
}

std::vector<Purchase> PurchaseLedger::unfinished(const std::string& account) const {
  std::vector<Purchase> result;
  for (const auto& e : entries_)
    if (e.account == account) result.push_back(e.purchase);
  return result;
}

}  // namespace quorvana
