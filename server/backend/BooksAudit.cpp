/*
 * Asks the store for accounts whose coins disagree with their ledger, then prints either one
 * all-clear line or the first difference and a count.
 */
#include "server/backend/BooksAudit.h"

namespace quorvana::server {
namespace {
constexpr std::size_t kShownLimit = 1000;
}

int runAudit(Store& store, std::ostream& out) {
  const auto differences = store.auditBooks("Coins", kShownLimit);
  if (differences.empty()) {
    out << "audit: the books add up: every account's coins equal the sum of its ledger\n";
    return 0;
  }
  const auto& first = differences.front();
  out << "audit: first difference: account " << first.accountId << " holds "
      << (first.stored.empty() ? std::string("no coins") : first.stored + " coins") << ", its ledger sums to "
      << first.ledgerSum << " over " << first.rows << " rows (last balance " << first.lastBalance << ")\n";
  // A full list of 1000 may have been cut off at the limit, so it reads "1000 or more"; 999 is
  // exact.
  out << "audit: " << differences.size() << (differences.size() == kShownLimit ? " or more" : "")
      << " accounts differ\n";
  return 1;
}

}  // namespace quorvana::server
