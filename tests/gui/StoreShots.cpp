// Writes the store's pictures for the docs: the menu world of a player with coins, one store
// screen opened (the wheel mid-spin, a shop page, the payment dialog), in a real window.
// `store_shots wheel|chats|emoji|coins|dialog OUTPUT.png`, under a virtual display.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/StandInPurchases.h"
#include "platform/services/StoreStandIns.h"
#include "platform/ui/Button.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "StillShot.h"

int main(int argc, char** argv) {
  using namespace quorvana;
  if (argc < 3) {
    std::fprintf(stderr, "usage: store_shots wheel|chats|emoji|coins|dialog OUTPUT.png\n");
    return 2;
  }
  const std::string what = argv[1];
  World world;
  WorldScope scope(world);
  services(world).backend = std::make_shared<RecordingBackend>(world, "robin");
  installStoreStandIns(world, {});
  UserData record = MyPlayerData::InitialUserData(false);
  record[MyPlayerData::CoinsKey] = "12500";
  record[MyPlayerData::ChatsKey] = "'0';'2'";
  record[MyPlayerData::EmojiKey] = "'1'";
  GameManager& gm = GameManager::Instance(world);
  gm.myPlayerData = MyPlayerData::fromUserData(record, true);
  gm.nameMy = "Robin";
  registerMenuScene(world);
  world.loadSceneNow(kMenuSceneName);
  for (int i = 0; i < 4; ++i) world.frame(0.05);  // the purchase service gets ready
  auto press = [&](const char* name) {
    if (GameObject* object = world.find(name))
      if (auto* button = object->GetComponent<Button>()) button->click();
    world.frame(0.05);
  };
  if (what == "wheel") {
    press("WheelButton");
    press("PaidTurnButton");
    for (int i = 0; i < 16; ++i) world.frame(0.05);  // mid-spin
  } else {
    press("ShopButton");
    if (what == "chats") press("CHATSTab");
    if (what == "emoji") press("EMOJITab");
    if (what == "dialog") press("BuyButton");
    for (int i = 0; i < 4; ++i) world.frame(0.05);
  }
  return showStill(world, argv[2]);
}
