/*
 * Checks the parsed command line against the words and ranges the bot accepts, and completes it:
 * the type and variant words become enums, and a stake of 0 becomes the smallest of the stake
 * table. The checks run in a fixed order and the first failure ends them with its sentence, so
 * fields filled before it stay changed and later ones are not looked at.
 */
#include "app/bot/BotOptions.h"

#include <algorithm>

#include "platform/net/NetLoop.h"
#include "state/StaticStrings.h"

namespace quorvana::bot {

std::optional<std::string> checkOptions(BotOptions& options, const std::string& type, const std::string& variant) {
  NetAddress address;
  // An address that parses but has another scheme is refused too. `address` is scratch space for
  // this test; the options keep the text as it was given.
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
  // Resolved before the lookup below, so 0 passes without being in the table: stakes of 500, 100
  // and 250 would make it 100. The table must not be empty, as the result is dereferenced.
  if (options.stake == 0) options.stake = *std::min_element(stakes.begin(), stakes.end());
  if (std::find(stakes.begin(), stakes.end(), options.stake) == stakes.end()) {
    std::string list;
    for (int s : stakes) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return "--stake must be one of the table's stakes (" + list + "), not " + std::to_string(options.stake);
  }
  // The range is negated because NaN compares false with everything: `x < 0.1 || x > 1000` would
  // let it through, while this form refuses it.
  if (!(options.timeScale >= 0.1 && options.timeScale <= 1000.0)) return "--time-scale must be from 0.1 to 1000";
  if (!(options.unreachableSeconds >= 1.0 && options.unreachableSeconds <= 86400.0))
    return "--give-up-after must be from 1 to 86400 seconds";
  if (options.email.empty() != options.password.empty()) return "--email and --password go together";
  // "1234567" fails by its length, "1234567a" by its last character, and "host" skips both tests.
  if (!options.privateRoom.empty() && options.privateRoom != "host" &&
      (options.privateRoom.size() != 8 || options.privateRoom.find_first_not_of("0123456789") != std::string::npos))
    return "--private must be host or an 8-digit code, not \"" + options.privateRoom + "\"";
  if (options.privatePlayers < 2 || options.privatePlayers > 4) return "--private-players must be from 2 to 4";
  if (!(options.staySeconds >= 0 && options.staySeconds <= 3600)) return "--stay must be from 0 to 3600 seconds";
  // -1 is the default and means no avatar was chosen, so it has to pass.
  if (options.avatar < -1 || options.avatar > 99) return "--avatar must be from 0 to 99";
  if (options.driftAtTurn < 0 || options.driftAtTurn > 1000) return "--drift-at-turn must be from 0 to 1000";
  for (const auto& name : options.switchOff)
    if (name != "Sounds" && name != "Vibrations" && name != "Notifications" && name != "FriendsRequests" && name != "PrivateRoomRequests")
      return "--switch-off takes Sounds, Vibrations, Notifications, FriendsRequests or PrivateRoomRequests, not \"" + name + "\"";
  return std::nullopt;
}

}  // namespace quorvana::bot
