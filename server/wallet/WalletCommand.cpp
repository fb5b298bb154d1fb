/*
 * Lists the wallet's requests and carries an operator's approval or rejection to the store.
 * runWalletCommand puts the words through checkWalletWords, then either prints the list or turns
 * the store's Decision into a message and an exit code. Results go to `out` and refusals to `err`.
 * The check has to come first, because the code after it indexes the words and dereferences the
 * parsed id without looking again.
 */
#include "server/wallet/WalletCommand.h"

#include <ostream>

#include "server/wallet/WalletRules.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {

namespace {

const char* stateName(RequestState state) {
  switch (state) {
    case RequestState::Pending:
      return "pending";
    case RequestState::Approved:
      return "approved";
    case RequestState::Rejected:
      return "rejected";
  }
  // Reached only by a value outside the enumerators; there is no default case, so a compiler can
  // warn when a new state is left out.
  return "?";
}

int list(WalletStore& store, bool all, std::ostream& out) {
  // The store's flag means "pending only", the opposite of `all`, hence the negation.
  const auto requests = store.requests(!all);
  if (requests.empty()) out << (all ? "no requests\n" : "no pending requests\n");
  for (const auto& r : requests) {
    out << r.id << "\t" << (r.kind == RequestKind::Deposit ? "deposit" : "withdrawal") << "\tplayer " << r.playerId
        << "\t" << r.amount << "\t" << stateName(r.state) << "\taccount type: " << r.accountType
        << "\taddress: " << r.walletAddress;
    if (r.kind == RequestKind::Deposit) out << "\ttransaction: " << r.transactionNumber;
    out << "\n";
  }
  return 0;
}

}  // namespace

const char* walletCommandUsage() {
  return "usage: quorvana-server wallet list [--all] | approve ID | reject ID  [--data DIR] [--db URL]\n";
}

bool checkWalletWords(const std::vector<std::string>& words, std::ostream& err) {
  // Two words are accepted only as "list --all"; "list 5" falls through to the usage line.
  if (!words.empty() && words[0] == "list" && (words.size() == 1 || (words.size() == 2 && words[1] == "--all"))) return true;
  if (words.size() == 2 && (words[0] == "approve" || words[0] == "reject")) {
    if (parseId(words[1])) return true;
    // Echoes at most 40 bytes of the word, so a huge argument does not flood the terminal.
    err << "quorvana-server wallet: not a request id: " << words[1].substr(0, 40) << "\n";
    return false;
  }
  err << walletCommandUsage();
  return false;
}

int runWalletCommand(const std::vector<std::string>& words, WalletStore& store, std::ostream& out, std::ostream& err) {
  if (!checkWalletWords(words, err)) return 2;
  // After the check, a second word after "list" can only be --all, so the count alone tells the
  // two forms apart.
  if (words[0] == "list") return list(store, words.size() == 2, out);
  const auto id = parseId(words[1]);
  const bool approve = words[0] == "approve";
  switch (approve ? store.approve(*id) : store.reject(*id)) {
    case Decision::Done:
      out << "request " << *id << (approve ? " approved\n" : " rejected\n");
      return 0;
    case Decision::UnknownRequest:
      err << "quorvana-server wallet: there is no request " << *id << "\n";
      return 1;
    case Decision::NotPending:
      err << "quorvana-server wallet: request " << *id << " was decided already\n";
      return 1;
    case Decision::OverLimit:
      err << "quorvana-server wallet: approving request " << *id << " would put the balance over its limit\n";
      return 1;
  }
  return 1;
}

}  // namespace quorvana::server::wallet
