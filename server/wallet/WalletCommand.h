#pragma once
// The operator's `quorvana-server wallet` command: list the deposit and withdrawal requests
// that wait, approve or reject one by id.

#include <iosfwd>
#include <string>
#include <vector>

namespace quorvana::server::wallet {

class WalletStore;

// `words` is what follows "wallet": "list", "list --all", "approve ID" or "reject ID". Returns
// the process exit code: 0 done, 1 refused (unknown or already decided request), 2 bad usage.
int runWalletCommand(const std::vector<std::string>& words, WalletStore& store, std::ostream& out, std::ostream& err);

// True when `words` are a command runWalletCommand knows; else prints the usage line (or what
// is wrong with the id) to `err`. Checked before the data folder or the database is touched.
bool checkWalletWords(const std::vector<std::string>& words, std::ostream& err);

// The usage line for the help text.
const char* walletCommandUsage();

}  // namespace quorvana::server::wallet
