#include "server/social/SocialStandIn.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "server/common/BearerToken.h"
#include "server/common/JsonRequest.h"
#include "server/social/AvatarPicture.h"
#include "server/social/QueryString.h"

namespace quorvana::server {
namespace {

const std::set<std::string, std::less<>> kPermissions = {"public_profile", "email", "user_friends"};
constexpr int kDefaultPictureSize = 100;
constexpr std::size_t kMaxRecipients = 50;
constexpr std::int64_t kMaxFriendsListed = 5000;

// One requested graph field: "name", "id", "email" or "picture" with an optional
// ".width(N).height(N)".
struct Field {
  std::string name;
  int width = kDefaultPictureSize;
  int height = kDefaultPictureSize;
};

// The whole text as a decimal number, or nullopt.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int sizeArgument(std::string_view text, std::string_view what) {
  // text is "what(N)..." at its start
  if (!text.starts_with(what) || text.size() <= what.size() || text[what.size()] != '(') return -1;
  const auto close = text.find(')');
  if (close == std::string_view::npos) return -1;
  const auto value = wholeNumber(text.substr(what.size() + 1, close - what.size() - 1));
  if (!value || *value < 1 || *value > 2048) return -1;
  return static_cast<int>(*value);
}

std::vector<Field> parseFields(const std::string& text, const std::set<std::string, std::less<>>& allowed) {
  std::vector<Field> fields;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto dot = item.find('.');
    Field field{std::string(item.substr(0, dot))};
    if (!allowed.contains(field.name)) {
      throw ApiError{400, "unknown_field", "the field \"" + std::string(item.substr(0, 40)) + "\" is not offered", {}};
    }
    // Modifiers: .width(N) and .height(N), pictures only.
    std::string_view modifiers = dot == std::string_view::npos ? std::string_view() : item.substr(dot + 1);
    while (!modifiers.empty()) {
      const int width = sizeArgument(modifiers, "width");
      const int height = sizeArgument(modifiers, "height");
      if (field.name != "picture" || (width < 0 && height < 0)) {
        throw ApiError{400, "invalid_request", "cannot read the field modifiers of \"" + field.name + "\"", {}};
      }
      if (width > 0) field.width = width;
      if (height > 0) field.height = height;
      const auto next = modifiers.find(").");
      modifiers = next == std::string_view::npos ? std::string_view() : modifiers.substr(next + 2);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

nlohmann::json pictureOf(const SocialUser& user, const Field& field) {
  const int width = std::clamp(field.width, 16, 512);
  const int height = std::clamp(field.height, 16, 512);
  return {{"data",
           {{"url", "/social/picture/" + user.id + "?width=" + std::to_string(width) +
                        "&height=" + std::to_string(height)},
            {"width", width},
            {"height", height},
            {"is_silhouette", false}}}};
}

nlohmann::json describe(const SocialUser& user, const std::vector<Field>& fields, const SocialGrant* grant) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& field : fields) {
    if (field.name == "id") out["id"] = user.id;
    if (field.name == "name") out["name"] = user.name;
    if (field.name == "picture") out["picture"] = pictureOf(user, field);
    if (field.name == "email" && grant && grant->allows("email") && !user.email.empty()) out["email"] = user.email;
  }
  return out;
}

void requireMethod(const HttpRequest& request, const char* method) {
  if (request.method != method) {
    throw ApiError{405, "method_not_allowed", "use " + std::string(method) + " for " + request.path, {{"Allow", method}}};
  }
}

}  // namespace

SocialStandIn::SocialStandIn(SocialDirectory directory, std::function<bool(const std::string&)> isPlaying)
    : directory_(std::move(directory)), isPlaying_(std::move(isPlaying)) {}

std::unique_ptr<SocialStandIn> SocialStandIn::open(const std::filesystem::path& dataDir,
                                                   std::function<bool(const std::string&)> isPlaying,
                                                   std::string& error) {
  auto users = SocialDirectory::loadUsers(dataDir / "social-users.json", error);
  if (!users) return nullptr;
  std::string runKey(32, '\0');
  randombytes_buf(runKey.data(), runKey.size());
  return std::make_unique<SocialStandIn>(SocialDirectory(std::move(*users), std::move(runKey)), std::move(isPlaying));
}

std::optional<std::string> SocialStandIn::userOfAccessToken(std::string_view token) const {
  auto grant = directory_.verifyAccessToken(token);
  if (!grant) return std::nullopt;
  return std::move(grant->userId);
}

std::vector<std::string> SocialStandIn::friendsOf(std::string_view userId) const {
  const SocialUser* user = directory_.user(userId);
  return user ? user->friends : std::vector<std::string>{};
}

HttpResponse SocialStandIn::handle(const HttpRequest& request) const {
  const std::string_view path = request.path;
  if (path == "/social/login") return login(request);
  if (path == "/social/graph/me") return me(request);
  if (path == "/social/graph/me/invitable_friends") return invitableFriends(request);
  if (path.starts_with("/social/picture/")) return picture(request);
  if (path == "/social/apprequests") return appRequest(request);
  if (path == "/social/share") return share(request);
  throw ApiError{404, "not_found", "no social endpoint " + std::string(path.substr(0, 100)), {}};
}

SocialGrant SocialStandIn::grantOf(const HttpRequest& request) const {
  // Only in the header: a token in the address would end up in access logs and proxies.
  auto grant = directory_.verifyAccessToken(bearerToken(request.authorization));
  if (!grant) {
    throw ApiError{401, "invalid_access_token", "the access token is missing, expired or not genuine",
                   {{"WWW-Authenticate", "Bearer"}}};
  }
  return *grant;
}

HttpResponse SocialStandIn::login(const HttpRequest& request) const {
  requireMethod(request, "POST");
  const auto body = JsonRequest::parse(request.body);
  if (body.boolean("cancel", false)) return jsonResponse({{"loggedIn", false}});
  const auto userId = body.string("userId", 32);
  const SocialUser* user = directory_.user(userId);
  if (!user) throw ApiError{404, "unknown_user", "there is no test user " + userId, {}};
  std::vector<std::string> granted = {"public_profile"};
  for (const auto& permission : body.array("permissions")) {
    if (!permission.is_string() || !kPermissions.contains(permission.get<std::string>())) {
      badField("permissions", "may hold only \"public_profile\", \"email\" and \"user_friends\"");
    }
    if (std::find(granted.begin(), granted.end(), permission.get<std::string>()) == granted.end()) {
      granted.push_back(permission.get<std::string>());
    }
  }
  return jsonResponse({{"loggedIn", true},
                       {"accessToken",
                        {{"token", directory_.issueAccessToken(*user, granted)},
                         {"userId", user->id},
                         {"permissions", granted},
                         {"expiresIn", SocialDirectory::kTokenLifetime.count()}}}});
}

HttpResponse SocialStandIn::me(const HttpRequest& request) const {
  requireMethod(request, "GET");
  const auto grant = grantOf(request);
  const auto query = parseQuery(request.query);
  const auto fieldsText = query.contains("fields") ? query.at("fields") : std::string("id,name");
  const auto fields = parseFields(fieldsText, {"id", "name", "email", "picture"});
  auto out = describe(*directory_.user(grant.userId), fields, &grant);
  out["id"] = grant.userId;  // always present, as graph answers carry their object's id
  return jsonResponse(out);
}

HttpResponse SocialStandIn::invitableFriends(const HttpRequest& request) const {
  requireMethod(request, "GET");
  const auto grant = grantOf(request);
  if (!grant.allows("user_friends")) {
    throw ApiError{403, "permission_missing", "listing friends needs the permission \"user_friends\"", {}};
  }
  const auto query = parseQuery(request.query);
  std::int64_t limit = kMaxFriendsListed;
  if (const auto found = query.find("limit"); found != query.end()) {
    const auto asked = wholeNumber(found->second);
    if (!asked || *asked < 1) badField("limit", "must be a positive number");
    limit = std::min(*asked, kMaxFriendsListed);
  }
  const auto fields = parseFields(query.contains("fields") ? query.at("fields") : std::string("id,name"),
                                  {"id", "name", "picture"});
  nlohmann::json data = nlohmann::json::array();
  for (const auto& friendId : directory_.user(grant.userId)->friends) {
    if (static_cast<std::int64_t>(data.size()) >= limit) break;
    if (isPlaying_(friendId)) continue;  // already plays: nothing to invite
    data.push_back(describe(*directory_.user(friendId), fields, nullptr));
  }
  const auto count = data.size();
  return jsonResponse({{"data", std::move(data)}, {"summary", {{"total_count", count}}}});
}

HttpResponse SocialStandIn::picture(const HttpRequest& request) const {
  requireMethod(request, "GET");
  const std::string userId = request.path.substr(std::string_view("/social/picture/").size());
  if (!directory_.user(userId)) throw ApiError{404, "unknown_user", "there is no picture for that user", {}};
  const auto query = parseQuery(request.query);
  const auto sizeOf = [&](const char* name) {
    const auto found = query.find(name);
    if (found == query.end()) return kDefaultPictureSize;
    const auto value = wholeNumber(found->second);
    if (!value) badField(name, "must be a whole number");
    return static_cast<int>(std::clamp<std::int64_t>(*value, 0, 4096));
  };
  HttpResponse response;
  response.body = makeAvatarPng(userId, sizeOf("width"), sizeOf("height"));
  response.contentType = "image/png";
  response.headers.emplace_back("Cache-Control", "max-age=86400");
  return response;
}

HttpResponse SocialStandIn::appRequest(const HttpRequest& request) const {
  requireMethod(request, "POST");
  const auto grant = grantOf(request);
  const auto body = JsonRequest::parse(request.body);
  body.string("message", 500);
  const auto& to = body.array("to");
  if (to.empty() || to.size() > kMaxRecipients) badField("to", "must list 1 to 50 recipients");
  const auto& friends = directory_.user(grant.userId)->friends;
  std::vector<std::string> recipients;
  for (const auto& recipient : to) {
    if (!recipient.is_string()) badField("to", "must hold user ids as strings");
    const auto& id = recipient.get_ref<const std::string&>();
    if (std::find(friends.begin(), friends.end(), id) == friends.end()) {
      throw ApiError{403, "not_a_friend", "invitations go only to friends", {}};
    }
    recipients.push_back(id);
  }
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  std::uint64_t requestId = 0;
  for (const unsigned char b : random) requestId = requestId << 8 | b;
  return jsonResponse({{"request", std::to_string(requestId >> 1)}, {"to", recipients}});
}

HttpResponse SocialStandIn::share(const HttpRequest& request) const {
  requireMethod(request, "POST");
  grantOf(request);
  const auto body = JsonRequest::parse(request.body);
  const auto link = body.string("link", 2048);
  if (!link.starts_with("https://") && !link.starts_with("http://")) badField("link", "must be an http(s) address");
  body.optionalString("title", 500);
  body.optionalString("description", 2000);
  // A share through the dialog carries no post id; the game rewards exactly that case.
  return jsonResponse({{"shared", true}});
}

}  // namespace quorvana::server
