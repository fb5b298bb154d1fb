#include "scenes/menu/MenuScene.h"

#include <string>

#include "menus/ControlAvatars.h"
#include "menus/SetMyData.h"
#include "online/OnlineManager.h"
#include "platform/core/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/diceroll/DiceRollScene.h"
#include "scenes/shared/SceneNodes.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

Text& label(World& world, GameObject* parent, const std::string& name, const std::string& text) {
  return *sceneText(world, parent, name, text).GetComponent<Text>();
}

GameObject& screenButton(World& world, GameObject* parent, const std::string& name, std::function<void(ControlAvatars&)> fn) {
  return controllerButton<ControlAvatars>(world, parent, name, &findControlAvatars, std::move(fn));
}

}  // namespace

MenuSceneObjects buildMenuScene(World& world) {
  MenuSceneObjects out;
  GameManager& gm = GameManager::Instance(world);

  GameObject& menu = sceneNode(world, nullptr, "MenuCanvas");
  out.menuCanvas = menu.handle();
  Text& name = label(world, &menu, "PlayerName", gm.nameMy);
  out.playerName = name.gameObject().handle();
  GameObject& avatar = sceneNode(world, &menu, "PlayerAvatar");
  avatar.AddComponent<Image>().sprite = gm.avatarMy;
  out.playerAvatar = avatar.handle();
  out.coinsText = label(world, &menu, "CoinsText", std::to_string(gm.myPlayerData.GetCoins())).gameObject().handle();
  out.tablesCanvas = sceneNode(world, &menu, "TablesCanvas", false).handle();
  addDiceRollButton(world, &menu);

  // The matchmaking screen: its root stays active so the seat display is awake and registered;
  // the canvas under it is what shows and hides.
  GameObject& match = sceneNode(world, nullptr, "MatchPlayer");
  out.matchPlayer = match.handle();
  auto& root = match.AddComponent<SetMyData>();
  GameObject& canvas = sceneNode(world, &match, "MatchPlayersCanvas", false);
  out.matchPlayersCanvas = canvas.handle();
  GameObject& mine = sceneNode(world, &canvas, "MyAvatar");
  root.avatar = &mine.AddComponent<Image>();
  root.name = &label(world, &canvas, "MyName", gm.nameMy);
  root.matchCanvas = canvas.handle();
  GameObject& back = screenButton(world, &canvas, "BackButton", [](ControlAvatars& s) { s.CancelWaitingForPlayer(); });
  out.backButton = back.handle();
  root.backButton = back.handle();

  GameObject& display = sceneNode(world, &match, "ControlAvatars");
  out.seatDisplay = display.handle();
  root.controlAvatars = display.handle();
  auto& seats = display.AddComponent<ControlAvatars>();
  GameObject& join = sceneNode(world, &display, "PlayerJoinSound");
  seats.playerJoin = &join.AddComponent<AudioSource>();
  seats.playerJoin->clip = AudioClip{"player-join", 0.2, 660.0f};
  GameObject& left = sceneNode(world, &display, "PlayerLeftSound");
  seats.playerLeft = &left.AddComponent<AudioSource>();
  seats.playerLeft->clip = AudioClip{"player-left", 0.2, 330.0f};
  seats.matchPlayersCanvas = canvas.handle();
  GameObject& failed = sceneNode(world, &canvas, "FailedToJoinRoomWindow", false);
  label(world, &failed, "Message", "Could not join the room");
  seats.FailedToJoinRoomWindow = out.failedToJoinWindow = failed.handle();
  seats.CancelButton = out.cancelButton =
      screenButton(world, &canvas, "CancelButton", [](ControlAvatars& s) { s.CancelWaitingForPlayer(); }).handle();
  seats.startButtonPrivate = out.startButtonPrivate =
      screenButton(world, &canvas, "StartButtonPrivate", [](ControlAvatars& s) { s.StartGamePrivate(); }).handle();
  GameObject& code = sceneNode(world, &canvas, "RoomID", false);
  seats.RoomIDObject = out.roomIdBox = code.handle();
  seats.RoomIDText = &label(world, &code, "RoomIDText", {});
  screenButton(world, &code, "ShareButton", [](ControlAvatars& s) { s.ShareCode(); });
  for (int k = 0; k < ControlAvatars::kSeats; ++k) {
    GameObject& seat = sceneNode(world, &canvas, "Seat " + std::to_string(k));
    GameObject& progress = sceneNode(world, &seat, "Progress");
    GameObject& face = sceneNode(world, &seat, "OppoAvatar", false);
    GameObject& invite = sceneNode(world, &seat, "Invite", false);
    invite.AddComponent<Button>();
    const auto i = static_cast<std::size_t>(k);
    out.seatProgress[i] = progress.handle();
    out.seatAvatars[i] = face.handle();
    out.seatInvites[i] = invite.handle();
    seats.OppoProgressBar.push_back(progress.handle());
    seats.OppoAvatar.push_back(face.handle());
    seats.OppoAvatarImage.emplace_back(&face.AddComponent<Image>());
    seats.InviteToJoinButtons.push_back(invite.handle());
  }
  seats.cancelGameButton = out.cancelGameButton =
      screenButton(world, &canvas, "CancelGameButton", [](ControlAvatars& s) { s.cancelMatching(); }).handle();
  seats.longTimeMessage = sceneNode(world, &canvas, "LongTimeMessage", false).handle();
  seats.messageBubble = sceneNode(world, &canvas, "MessageBubble", false).handle();

  // What the menu's controller gives the registry when it starts.
  gm.matchPlayerObject = match.handle();
  gm.backButtonMatchPlayers = back.handle();
  gm.MatchPlayersCanvas = canvas.handle();
  gm.myAvatarObject = avatar.handle();
  gm.myNameObject = name.gameObject().handle();
  gm.coinsTextMenu = out.coinsText;
  gm.tablesCanvas = out.tablesCanvas;
  return out;
}

void registerMenuScene() {
  World::registerScene(kMenuSceneName, [](World& world) { buildMenuScene(world); });
}

}  // namespace quorvana
