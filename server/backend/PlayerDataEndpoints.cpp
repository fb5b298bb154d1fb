#include "server/backend/PlayerDataEndpoints.h"

#include <climits>
#include <set>

#include "server/backend/InputRules.h"
#include "server/backend/ServerKeptValues.h"

namespace quorvana::server {
namespace {

// A write names no account or the caller's own; naming another is refused outright rather
// than silently applied to the caller.
void requireOwnAccount(const BackendCall& call) {
  if (const auto named = call.body.optionalString("accountId", kMaxAccountIdBytes); named && *named != call.accountId) {
    throw ApiError{403, "forbidden", "An account can change only its own data", {}};
  }
}

std::string readAccountId(const BackendCall& call) {
  auto id = call.body.string("accountId", kMaxAccountIdBytes);
  if (!isPrintableText(id)) badField("accountId", "may not contain control characters");
  return id;
}

const char* permissionName(DataPermission permission) {
  return permission == DataPermission::Public ? "public" : "private";
}

}  // namespace

nlohmann::json PlayerDataEndpoints::setDisplayName(const BackendCall& call) {
  const auto name = call.body.string("displayName", kMaxDisplayNameBytes);
  if (!isPrintableText(name)) {
    throw ApiError{400, "invalid_display_name", "The display name may not contain control characters", {}};
  }
  if (!parts_.store->setDisplayName(call.accountId, name)) {
    throw ApiError{401, "unauthorized", "The session's account no longer exists", {}};
  }
  return {{"displayName", name}};
}

nlohmann::json PlayerDataEndpoints::getUserData(const BackendCall& call) {
  const auto target = call.body.optionalString("accountId", kMaxAccountIdBytes).value_or(call.accountId);
  const bool own = target == call.accountId;
  if (!own && !parts_.store->account(target)) {
    throw ApiError{404, "account_not_found", "There is no account " + target.substr(0, kMaxAccountIdBytes), {}};
  }
  std::vector<std::string> keys;
  const auto& asked = call.body.array("keys");
  if (asked.size() > kMaxDataKeys) badField("keys", "may list at most 100 keys");
  for (const auto& key : asked) {
    if (!key.is_string() || !isDataKey(key.get_ref<const std::string&>())) badField("keys", "must hold valid keys");
    keys.push_back(key.get<std::string>());
  }
  nlohmann::json data = nlohmann::json::object();
  for (const auto& entry : parts_.store->userData(target, own, keys)) {
    data[entry.key] = {{"value", entry.value},
                       {"permission", permissionName(entry.permission)},
                       {"lastUpdated", entry.updatedAt},
                       {"version", entry.version}};
  }
  return {{"accountId", target}, {"data", std::move(data)}};
}

nlohmann::json PlayerDataEndpoints::updateUserData(const BackendCall& call) {
  requireOwnAccount(call);
  const auto& data = call.body.object("data");
  if (data.empty() || data.size() > kMaxDataKeys) badField("data", "must hold 1 to 100 entries");
  DataPermission permission = DataPermission::Private;
  if (const auto named = call.body.optionalString("permission", 16)) {
    if (*named == "public") permission = DataPermission::Public;
    else if (*named != "private") badField("permission", "must be \"public\" or \"private\"");
  }
  std::vector<UserDataEntry> entries;
  for (const auto& [key, value] : data.items()) {
    if (!isDataKey(key)) badField("data", "has a key that is not 1 to 64 letters, digits, '_', '-' or '.'");
    if (isServerKept(key)) refuseServerKept(key);
    if (!value.is_string()) badField("data." + key, "must be a string");
    if (value.get_ref<const std::string&>().size() > kMaxDataValueBytes) badField("data." + key, "is longer than 8192 bytes");
    entries.push_back({key, value.get<std::string>(), permission, 0});
  }
  // A read-modify-write names the versions it read: a key another writer changed meanwhile
  // refuses the whole update, and the caller reads again.
  std::vector<ExpectedVersion> expected;
  if (call.body.has("expectedVersions")) {
    const auto& versions = call.body.object("expectedVersions");
    if (versions.size() > kMaxDataKeys) badField("expectedVersions", "may name at most 100 keys");
    for (const auto& [key, version] : versions.items()) {
      if (!isDataKey(key)) badField("expectedVersions", "has a key that is not a valid key");
      if (!version.is_number_integer() || version.get<std::int64_t>() < 0) {
        badField("expectedVersions." + key, "must be a version number (0: the key does not exist yet)");
      }
      expected.push_back({key, version.get<std::int64_t>()});
    }
  }
  const auto result = parts_.store->updateUserData(call.accountId, entries, kMaxDataKeys, expected);
  switch (result.outcome) {
    case DataUpdate::Written:
      break;
    case DataUpdate::LimitReached:
      throw ApiError{409, "data_limit", "An account holds at most 100 user-data keys", {}};
    case DataUpdate::Conflict: {
      std::string keys;
      for (const auto& key : result.conflicts) keys += (keys.empty() ? "" : ", ") + key;
      throw ApiError{409, "version_conflict", "Changed meanwhile, read again and retry: " + keys, {}};
    }
  }
  nlohmann::json versions = nlohmann::json::object();
  for (const auto& [key, version] : result.versions) versions[key] = version;
  return {{"updated", entries.size()}, {"versions", std::move(versions)}};
}

nlohmann::json PlayerDataEndpoints::addCoins(const BackendCall&) { refuseServerKept("Coins"); }

void refuseServerKept(const std::string& key) {
  throw ApiError{403, "server_only", "Only the server changes \"" + key + "\": it books every change of it", {}};
}

nlohmann::json coinChangeReply(const IntegerChangeResult& result) {
  switch (result.outcome) {
    case IntegerChange::Changed:
      return {{"coins", result.value}, {"applied", true}};
    case IntegerChange::AlreadyApplied:
      return {{"coins", result.value}, {"applied", false}};
    case IntegerChange::Missing:
      throw ApiError{409, "coins_missing", "The account has no \"Coins\" value to change", {}};
    case IntegerChange::NotInteger:
      throw ApiError{409, "coins_invalid", "The account's \"Coins\" value is not a whole number", {}};
    case IntegerChange::Conflict:
      throw ApiError{409, "version_conflict", "Changed meanwhile; try again", {}};
    case IntegerChange::OutOfRange:
      break;
  }
  throw ApiError{409, "coins_out_of_range", "The change would take the coins out of range", {}};
}

nlohmann::json PlayerDataEndpoints::listFriends(const BackendCall& call) {
  nlohmann::json list = nlohmann::json::array();
  std::set<std::string> listed{call.accountId};
  for (const auto& f : parts_.store->friends(call.accountId)) {
    listed.insert(f.accountId);
    list.push_back({{"accountId", f.accountId}, {"displayName", f.displayName}, {"social", false}});
  }
  if (call.body.boolean("includeSocial", false) && parts_.social) {
    // Players whose linked social users are friends of the caller's linked social user.
    const auto socialUser = parts_.store->socialUserOf(call.accountId);
    if (socialUser) {
      for (const auto& id : parts_.store->accountsOfSocialUsers(parts_.social->friendsOf(*socialUser))) {
        const auto account = listed.insert(id).second ? parts_.store->account(id) : std::nullopt;
        if (account) list.push_back({{"accountId", id}, {"displayName", account->displayName}, {"social", true}});
      }
    }
  }
  return {{"friends", std::move(list)}};
}

nlohmann::json PlayerDataEndpoints::addFriend(const BackendCall& call) {
  const auto friendId = readAccountId(call);
  if (friendId == call.accountId) throw ApiError{400, "cannot_befriend_self", "A player cannot befriend himself", {}};
  switch (parts_.store->addFriend(call.accountId, friendId, kMaxFriends)) {
    case FriendChange::Done:
      return {{"added", true}};
    case FriendChange::Unchanged:
      return {{"added", false}};
    case FriendChange::NoSuchAccount:
      throw ApiError{404, "account_not_found", "There is no account " + friendId, {}};
    case FriendChange::LimitReached:
      break;
  }
  throw ApiError{409, "friends_limit", "A friends list holds at most 500 players", {}};
}

nlohmann::json PlayerDataEndpoints::removeFriend(const BackendCall& call) {
  const auto friendId = readAccountId(call);
  return {{"removed", parts_.store->removeFriend(call.accountId, friendId) == FriendChange::Done}};
}

nlohmann::json PlayerDataEndpoints::serviceToken(const BackendCall& call) {
  const auto service = call.body.string("service", 16);
  if (service != "rooms" && service != "chat") badField("service", "must be \"rooms\" or \"chat\"");
  return {{"service", service},
          {"token", parts_.tokens.issue(service, call.accountId, kServiceTokenLifetime, call.generation)},
          {"expiresIn", kServiceTokenLifetime.count()}};
}

}  // namespace quorvana::server
