#include "online/SocialTexts.h"

#include <charconv>
#include <vector>

namespace quorvana {
namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(';', start);
    fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

}  // namespace

std::string invitationText(const std::string& senderName, const std::string& message) {
  return std::string(kInviteToPlayPrivate) + ";" + senderName + ";" + message;
}

std::optional<InvitationFields> readInvitation(const std::string& text) {
  if (text.find(kInviteToPlayPrivate) == std::string::npos) return std::nullopt;
  const auto fields = split(text);
  if (fields.size() < 4) return std::nullopt;
  const std::string& stake = fields[fields.size() - 2];
  InvitationFields out;
  const auto [end, error] = std::from_chars(stake.data(), stake.data() + stake.size(), out.stake);
  if (stake.empty() || error != std::errc() || end != stake.data() + stake.size()) return std::nullopt;
  out.room = fields.back();
  if (out.room.empty()) return std::nullopt;
  return out;
}

std::string friendRequestText(const std::string& requester, const std::string& name, const std::string& requested) {
  return requester + ";" + name + ";" + requested;
}

std::optional<FriendRequestFields> readFriendRequest(const std::string& text) {
  const auto fields = split(text);
  if (fields.size() < 3) return std::nullopt;
  FriendRequestFields out;
  out.requester = fields.front();
  out.requested = fields.back();
  for (std::size_t i = 1; i + 1 < fields.size(); ++i) out.name += (i > 1 ? ";" : "") + fields[i];
  if (out.requester.empty() || out.requested.empty()) return std::nullopt;
  return out;
}

}  // namespace quorvana
