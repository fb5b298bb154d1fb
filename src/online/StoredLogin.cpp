/*
 * Works out from the stored profile which login the device can repeat without asking the player,
 * then performs it through the backend.
 */
#include "online/StoredLogin.h"

#include "platform/core/World.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"

namespace quorvana {

StoredLogin storedLogin(World& world) {
  Prefs& local = prefs(world);
  StoredLogin login;
  login.guestId = local.GetString(kGuestIdKey);
  const std::string type = local.GetString(kLoggedTypeKey);
  if (type == "EmailAccount") {
    // Its guest id names another account: without the token there is no login of this one.
    login.email = local.GetString(kEmailAccountKey);
    CredentialStore* store = services(world).credentials.get();
    if (auto token = store ? store->get(kDeviceTokenKey) : std::nullopt; token && !login.email.empty()) {
      login.kind = StoredLogin::Kind::DeviceToken;
      login.deviceToken = std::move(*token);
    }
    return login;
  }
  // A profile with no login type counts as a guest if it has a guest id. Other types leave the
  // kind None, although guestId may be filled.
  if ((type.empty() || type == "Guest") && !login.guestId.empty()) login.kind = StoredLogin::Kind::Guest;
  return login;
}

// Needs a backend to be present. Kind None also takes the custom-id path, so callers check the
// kind first.
void loginWithStored(World& world, const StoredLogin& login, bool createGuest, BackendService::LoginDone done) {
  BackendService& backend = *services(world).backend;
  if (login.kind == StoredLogin::Kind::DeviceToken) return backend.loginWithDeviceToken(login.deviceToken, std::move(done));
  backend.loginWithCustomId(login.guestId, createGuest, std::move(done));
}

}  // namespace quorvana
