// The online manager's side of the local record: loading it (only once every write of this
// device is acknowledged) and then entering the menu, and showing a balance the wallet
// reported. The coins, counters and packs are the server's: it gives a new account its first
// values, books every change and answers its figures, which the device only shows.
#include "online/OnlineManager.h"
#include "online/PlayerDataSync.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {

void OnlineManager::getPlayerDataRequest() {
  Ref<OnlineManager> self(this);
  const std::string account = accountId;
  PlayerDataSync::of(world()).whenIdle([self, account] {
    OnlineManager* online = self.get();
    if (!online || online->accountId != account) return;
    BackendService* service = online->backend();
    if (!service) return;
    service->getUserData(account, [self, account](BackendResult result, std::optional<UserData> data) {
      OnlineManager* manager = self.get();
      if (!manager || manager->accountId != account) return;
      WorldScope scope(manager->world());
      if (!result.ok || !data) {
        if (result.transport) {
          const double delay = manager->loadBackoff_.next();
          manager->log().write("Data load found no answer, again in " + std::to_string(delay) + " s");
          manager->Invoke("RetryLoad", delay, [manager] { manager->getPlayerDataRequest(); });
          return;
        }
        manager->log().write("Data updated error " + result.error);
        return;
      }
      manager->loadBackoff_.reset();
      GameManager::Instance(manager->world()).myPlayerData = MyPlayerData::fromUserData(*data, true);
      manager->recordLoaded_ = true;
      manager->log().write("Get player data request finish!!");
      // Kept on the device too, so the player keeps his name when he plays offline later.
      if (const std::string& name = GameManager::Instance(manager->world()).nameMy; !name.empty() && name != "Error")
        prefs(manager->world()).SetString("GuestPlayerName", name);
      manager->StartCoroutine([](OnlineManager* waiting) -> Routine {
        while (true) {
          co_await wait(0.1);
          if (waiting->isInMaster && waiting->isInLobby) {
            waiting->enterMenu();
            co_return;
          }
        }
      }(manager));
    });
  });
}

void OnlineManager::enterMenu() {
  if (menuEntered_ || !recordLoaded_) return;
  // A player who went on offline meanwhile finishes his match; leaving it opens the menu.
  if (world().sceneName() == "GameScene") return;
  menuEntered_ = true;
  world().loadScene("MenuScene");
}

void OnlineManager::SetCoinRequest(int count) {
  GameManager::Instance(world()).myPlayerData.adoptServerValue(MyPlayerData::CoinsKey, std::to_string(count));
}

}  // namespace quorvana
