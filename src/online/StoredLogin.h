#pragma once
// How this device logs its player in by itself, as the game's automatic login does: the
// profile's login type ("LoggedType"), its guest id, or its e-mail account with the device
// token kept sealed in the credential store. Read by the game's automatic login and by the
// command-line tools that act for the profile's player.
#include <string>

#include "platform/services/BackendService.h"

namespace quorvana {

class World;

inline constexpr const char* kLoggedTypeKey = "LoggedType";
inline constexpr const char* kGuestIdKey = "unique_identifier";
inline constexpr const char* kEmailAccountKey = "email_account";
inline constexpr const char* kDeviceTokenKey = "device_token";  // in the credential store only

struct StoredLogin {
  enum class Kind { None, Guest, DeviceToken };
  Kind kind = Kind::None;
  std::string guestId;
  std::string email;
  std::string deviceToken;  // a secret: never printed nor written anywhere else
};

// The login the profile keeps: an e-mail account's device token, or a guest's id; None when
// it keeps neither (never logged in, an e-mail account whose token is gone, a social login).
StoredLogin storedLogin(World& world);

// Logs in with `login` through the device's backend (a guest's account is made on the server
// only when `createGuest`); `done` once, with the backend's answer.
void loginWithStored(World& world, const StoredLogin& login, bool createGuest, BackendService::LoginDone done);

}  // namespace quorvana
