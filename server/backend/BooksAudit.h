#pragma once
// `quorvana-server audit`: every account's coins must equal the sum of its ledger rows and the
// balance after its last row. Prints a summary line, or the first difference (and how many
// there are, up to a bound), and answers the exit status: 0 when the books add up, 1 otherwise.

#include <ostream>

#include "server/store/Store.h"

namespace quorvana::server {

int runAudit(Store& store, std::ostream& out);

}  // namespace quorvana::server
