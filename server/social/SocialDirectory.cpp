/*
 * Keeps a set of test users in memory and issues and checks the access tokens that name them. The
 * users come from a built-in list or a JSON file, and the constructor links their friendships both
 * ways before it indexes them by id. A token's subject carries the user id and the granted
 * permissions, so no grant is stored here: verification reads them back from the token and looks
 * the id up again.
 */
#include "server/social/SocialDirectory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace quorvana::server {
namespace {

constexpr std::string_view kAudience = "social";

// Digits alone also keep ':' out of an id, which the token subject needs as its separator.
bool isDigits(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// Makes every friendship mutual and drops ids that name nobody (or oneself).
std::vector<SocialUser> mutualFriends(std::vector<SocialUser> users) {
  std::map<std::string, std::set<std::string>> links;
  // Every id gets an entry before any friend is looked at, so contains() below tells whether a
  // friend exists, wherever that user stands in the list.
  for (const auto& u : users) links[u.id];
  for (const auto& u : users) {
    for (const auto& f : u.friends) {
      if (f == u.id || !links.contains(f)) continue;
      links[u.id].insert(f);
      links[f].insert(u.id);
    }
  }
  // The sets leave each friend once, in string order: 100001 lists 100002 to 100004 and is listed
  // by 100008, so it ends with those four.
  for (auto& u : users) u.friends.assign(links[u.id].begin(), links[u.id].end());
  return users;
}

}  // namespace

bool SocialGrant::allows(std::string_view permission) const {
  return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
}

SocialDirectory::SocialDirectory(std::vector<SocialUser> users, std::string tokenKey) : tokens_(std::move(tokenKey)) {
  // Users from loadUsers are linked only here; the built-in ones pass through a second time, which
  // changes nothing.
  for (auto& u : mutualFriends(std::move(users))) users_.emplace(u.id, std::move(u));
}

std::vector<SocialUser> SocialDirectory::builtInUsers() {
  return mutualFriends({
      {"100001", "Ada Lindqvist", "ada@social.test", {"100002", "100003", "100004"}},
      {"100002", "Bruno Okafor", "bruno@social.test", {"100003", "100005"}},
      {"100003", "Chiara Moretti", "chiara@social.test", {"100006"}},
      {"100004", "Dmitri Volkov", "dmitri@social.test", {"100005", "100007"}},
      {"100005", "Esi Mensah", "esi@social.test", {"100008"}},
      {"100006", "Farid Haddad", "farid@social.test", {"100007"}},
      {"100007", "Greta Sorensen", "greta@social.test", {"100008"}},
      {"100008", "Hiro Tanaka", "hiro@social.test", {"100001"}},
  });
}

std::optional<std::vector<SocialUser>> SocialDirectory::loadUsers(const std::filesystem::path& file,
                                                                  std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return builtInUsers();
  std::ifstream in(file);
  // Without exceptions, malformed JSON comes back as a discarded value, which the check below
  // turns into an error text.
  const auto parsed = nlohmann::json::parse(in, nullptr, false);
  const auto refuse = [&](const std::string& why) -> std::optional<std::vector<SocialUser>> {
    error = "the social test users file " + file.string() + " " + why;
    return std::nullopt;
  };
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("users") || !parsed["users"].is_array()) {
    return refuse("must be a JSON object with a \"users\" array");
  }
  std::vector<SocialUser> users;
  std::set<std::string> seen;
  for (const auto& entry : parsed["users"]) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("name") ||
        !entry["name"].is_string()) {
      return refuse("has a user without a string \"id\" and \"name\"");
    }
    SocialUser u{entry["id"].get<std::string>(), entry["name"].get<std::string>(), "", {}};
    if (!isDigits(u.id)) return refuse("has a user id that is not 1 to 32 digits: " + u.id.substr(0, 40));
    if (u.name.empty() || u.name.size() > 100) return refuse("has a name that is empty or over 100 bytes");
    if (!seen.insert(u.id).second) return refuse("names the user " + u.id + " twice");
    if (entry.contains("email") && entry["email"].is_string()) u.email = entry["email"].get<std::string>();
    // Friends are read leniently: entries that are not strings are skipped, and unknown ids stay
    // until the constructor drops them.
    if (entry.contains("friends") && entry["friends"].is_array()) {
      for (const auto& f : entry["friends"]) {
        if (f.is_string()) u.friends.push_back(f.get<std::string>());
      }
    }
    users.push_back(std::move(u));
  }
  return users;
}

const SocialUser* SocialDirectory::user(std::string_view id) const {
  const auto found = users_.find(id);
  return found == users_.end() ? nullptr : &found->second;
}

std::string SocialDirectory::issueAccessToken(const SocialUser& socialUser,
                                              const std::vector<std::string>& permissions) const {
  // User 100001 with permissions "a" and "b" gives "100001:a,b", and with none "100001:". A
  // permission must not contain a comma, or it would be read back as two.
  std::string subject = socialUser.id + ":";
  for (std::size_t i = 0; i < permissions.size(); ++i) subject += (i ? "," : "") + permissions[i];
  return tokens_.issue(kAudience, subject, kTokenLifetime);
}

std::optional<SocialGrant> SocialDirectory::verifyAccessToken(std::string_view token) const {
  const auto subject = tokens_.verify(kAudience, token);
  if (!subject) return std::nullopt;
  const auto colon = subject->find(':');
  // A token that verifies is still refused when its user is not in this directory, for example
  // after the users file changed.
  if (colon == std::string::npos || !user(subject->substr(0, colon))) return std::nullopt;
  SocialGrant grant{subject->substr(0, colon), {}};
  std::string_view rest = std::string_view(*subject).substr(colon + 1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    grant.permissions.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return grant;
}

}  // namespace quorvana::server
