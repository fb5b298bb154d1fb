/*
 * Builds callbacks that carry wallet results into the online manager. Each looks the manager up
 * when it runs, not when it is built, so a manager created later is still found. They hold the
 * world by reference, so it must outlive them.
 */
#include "wallet/WalletOnline.h"

#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace quorvana {

namespace {

OnlineManager* onlineManager(World& world) { return world.findComponent<OnlineManager>(); }

// Does nothing when the handle's object is gone or has no Text component.
void setText(const ObjectHandle& handle, const std::string& value) {
  GameObject* object = handle.get();
  if (Text* text = object ? object->GetComponent<Text>() : nullptr) text->text = value;
}

}  // namespace

std::function<void(const WalletLoginForm&)> continueWithEmailLogin(World& world) {
  return [&world](const WalletLoginForm& form) {
    if (OnlineManager* online = onlineManager(world)) online->LoginWithEmailAccount(form.email, form.password);
  };
}

std::function<void(const WalletRegistrationForm&)> continueWithAccountCreation(World& world) {
  return [&world](const WalletRegistrationForm& form) {
    OnlineManager* online = onlineManager(world);
    if (!online) return;
    // The manager's account creation reads its own form; it gets what was typed in the wallet's.
    setText(online->regiterEmail, form.email);
    setText(online->registerPassword, form.password);
    setText(online->registerNickname, form.username);
    // Comes last because it reads the three fields filled above; called earlier, it would register
    // their previous contents.
    online->RegisterNewAccountWithID();
  };
}

WalletCoins onlineManagerCoins(World& world) {
  return {[&world](int value) {
    if (OnlineManager* online = onlineManager(world)) online->SetCoinRequest(value);
  }};
}

}  // namespace quorvana
