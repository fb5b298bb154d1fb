#pragma once
// One headless device of the game playing as a human would: it logs in (guest, or e-mail and
// password, registering the account when it does not exist yet), matchmakes with its type,
// variant and stake, plays its matches through the same buttons a tap uses, and prints one JSON
// line per finished match. Its clock runs `timeScale` times faster than the wall clock; the
// network keeps its own pace.
#include <iosfwd>
#include <string>

#include "app/bot/BotOptions.h"

namespace quorvana::bot {

// Runs the bot until it has played `options.games` matches. Exit codes: 0 done, 1 the login was
// refused or the application was closed, 3 a phase outlived its bound (a hang).
int runBot(const BotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quorvana::bot
