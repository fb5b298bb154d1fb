#include "app/bot/BotOptions.h"

#include <algorithm>

#include "platform/net/NetLoop.h"
#include "state/StaticStrings.h"

namespace quorvana::bot {

std::optional<std::string> checkOptions(BotOptions& options, const std::string& type, const std::string& variant) {
  NetAddress address;
  if (!parseAddress(options.server, address) || (address.scheme != "http" && address.scheme != "https"))
    return "--server must be an address like http://127.0.0.1:8470 or https://host:port, not \"" + options.server + "\"";
  for (const auto& node : options.rooms) {
    if (!parseAddress(node, address) || (address.scheme != "http" && address.scheme != "https"))
      return "--rooms must list addresses like http://127.0.0.1:8471, not \"" + node + "\"";
  }
  if (options.games < 1 || options.games > 100000) return "--games must be a whole number from 1 to 100000";
  if (type == "two")
    options.type = MyGameType::TwoPlayer;
  else if (type == "four")
    options.type = MyGameType::FourPlayer;
  else
    return "--type must be two or four, not \"" + type + "\"";
  const auto mode = gameModeFromString(variant);
  if (!mode) return "--variant must be Classic, Master, Quick or Arrow, not \"" + variant + "\"";
  options.variant = *mode;
  const auto& stakes = StaticStrings::bidValues;
  if (options.stake == 0) options.stake = *std::min_element(stakes.begin(), stakes.end());
  if (std::find(stakes.begin(), stakes.end(), options.stake) == stakes.end()) {
    std::string list;
    for (int s : stakes) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return "--stake must be one of the table's stakes (" + list + "), not " + std::to_string(options.stake);
  }
  if (!(options.timeScale >= 0.1 && options.timeScale <= 1000.0)) return "--time-scale must be from 0.1 to 1000";
  if (!(options.unreachableSeconds >= 1.0 && options.unreachableSeconds <= 86400.0))
    return "--give-up-after must be from 1 to 86400 seconds";
  if (options.email.empty() != options.password.empty()) return "--email and --password go together";
  return std::nullopt;
}

}  // namespace quorvana::bot
