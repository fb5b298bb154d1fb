/*
 * Chooses between the splash and the login canvas at start-up. A stored login type starts a
 * coroutine that waits for the online manager and then enters the menu; showing the login screen
 * cancels that wait.
 */
#include "menus/StartScriptController.h"

#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"

namespace quorvana {
namespace {
void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}
}  // namespace

void StartScriptController::Start() {
  setActive(splashCanvas, true);
  if (prefs(world()).HasKey("LoggedType")) {
    waiting_ = StartCoroutine(waitForMenu());
    return;
  }
  showLoginScreen();
}

Routine StartScriptController::waitForMenu() {
  // The splash stays for at least this long, even when the manager is ready sooner.
  co_await wait(kSplashSeconds);
  while (true) {
    // The manager is looked up again each frame, so one that appears late or is replaced is still
    // found.
    OnlineManager* online = findOnlineManager(world());
    if (online && online->readyForMenu()) {
      online->enterMenu();
      co_return;
    }
    co_await nextFrame();
  }
}

void StartScriptController::HideAllElements() { setActive(menuCanvas, true); }

void StartScriptController::showLoginScreen() {
  // Without this stop, the wait could still enter the menu while the login screen is up. Zero
  // means that no wait is running.
  if (waiting_) StopCoroutine(waiting_);
  waiting_ = 0;
  setActive(LoginCanvas, true);
  setActive(splashCanvas, false);
}

void StartScriptController::showSplash() {
  setActive(LoginCanvas, false);
  setActive(splashCanvas, true);
}

bool StartScriptController::loginScreenShown() const {
  GameObject* login = LoginCanvas.get();
  return login && login->activeInHierarchy();
}

}  // namespace quorvana
