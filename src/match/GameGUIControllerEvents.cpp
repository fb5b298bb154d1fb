// The match controller's network events: every event another device sends is checked where it
// enters (its content shape, its fields, and that it comes from the player it speaks for);
// turn events, finishes and leave notices are then kept per player and applied in order (see
// GameGUIController.h); chat is shown at once.
#include <algorithm>

#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "match/BoardEventText.h"
#include "match/ChatWindowController.h"
#include "match/FriendRequest.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchEventText.h"
#include "match/MatchRoom.h"
#include "match/PlayerAvatarController.h"
#include "match/ReadyToPlayRecord.h"
#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "rules/PositionText.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

constexpr std::size_t kMaxWaiting = 256;
constexpr int kPawnsPerPlayer = 4;

const std::string* textOf(const EventContent& content) { return std::get_if<std::string>(&content); }

}  // namespace

int GameGUIController::seatOfName(const std::string& name) const { return name.empty() ? -1 : GetPlayerPosition(name); }

void GameGUIController::OnEvent(int eventcode, const EventContent& content, int senderid) {
  log().write("received event: " + std::to_string(eventcode));
  const std::string senderName = roomNameOfActor(world(), senderid);
  const std::string* text = textOf(content);
  auto drop = [&](const std::string& why) {
    log().write("Dropped event " + std::to_string(eventcode) + " from " + (senderName.empty() ? "?" : senderName) + ": " + why);
  };
  const int count = static_cast<int>(playerObjects.size());
  // A match taken back: what comes before its set-up is kept for it.
  if (!setupDone_ && !GameManager::Instance(world()).resumedMatch.empty()) {
    if (early_.size() < kMaxWaiting) early_.push_back(EarlyEvent{eventcode, content, senderid});
    return;
  }

  switch (eventcode) {
    case static_cast<int>(EnumGame::DiceRoll):
      if (referee_.refereed()) return onRefereeEvent(eventcode, text, senderid);
      [[fallthrough]];
    case static_cast<int>(EnumGame::PawnMove): {
      if (!setupDone_) return;
      std::string why;
      const auto event = text ? readBoardEvent(eventcode, *text, why) : std::nullopt;
      if (!event) return drop("not a text of numbers");
      const auto* roll = std::get_if<DiceRolled>(&*event);
      const auto* move = std::get_if<PawnMoved>(&*event);
      const int player = roll ? roll->seat : move->seat;
      const int value = roll ? roll->value : move->value;
      if (player < 0 || player >= count || value < 1 || value > 6) return drop("out of range");
      if (move && (move->pawn < 0 || move->pawn >= kPawnsPerPlayer)) return drop("no such pawn");
      const int sender = seatOfName(senderName);
      // The server's move for a seat it plays (AUTO, or the computer in its player's place).
      const bool servers = move && referee_.refereed() && senderid == kServerActor &&
                           !playerObjects[static_cast<std::size_t>(player)]->isBot;
      if (servers) return enqueue(player, SeatEvent{SeatEvent::Kind::Board, *event, senderid});
      if (sender != player) return drop("speaks for player " + std::to_string(player));
      if (player == myIndex || playerObjects[static_cast<std::size_t>(player)]->isBot)
        return drop("player " + std::to_string(player) + " is not played on that device");
      enqueue(player, SeatEvent{SeatEvent::Kind::Board, *event, senderid});
      return;
    }
    case static_cast<int>(EnumGame::PawnRemove):
      return drop("pawns are never removed by event");
    case code(NetEventCode::NextPlayerTurn): {
      if (!setupDone_) return;
      const auto* index = std::get_if<std::int32_t>(&content);
      if (!index) return drop("not an integer");
      if (*index < 0 || *index >= count) return drop("out of range");
      // The referee passed a turn whose clock ran out, any seat's (this device's own too).
      if (referee_.refereed() && senderid == kServerActor) {
        log().write("The server passed the turn of player " + std::to_string(*index));
        return enqueue(*index, SeatEvent{SeatEvent::Kind::HandOver, {}, senderid});
      }
      if (seatOfName(senderName) != *index || *index == myIndex)
        return drop("hands over for player " + std::to_string(*index));
      SeatEvent event{SeatEvent::Kind::HandOver, {}, senderid};
      enqueue(*index, event);
      return;
    }
    case code(NetEventCode::FinishedGame): {
      if (!setupDone_) return;
      if (!text) return drop("not a text");
      if (*text != senderName) return drop("names " + *text);
      const int player = seatOfName(*text);
      if (player < 0 || player == myIndex) return;  // naming no player of the match
      enqueue(player, SeatEvent{SeatEvent::Kind::Finished, {}, senderid});
      return;
    }
    case code(NetEventCode::SendChatMessage):
    case code(NetEventCode::SendChatEmojiMessage):
      if (text) onChat(eventcode, *text, senderName);
      return;
    case code(NetEventCode::AddFriend):
      if (text) onAddFriend(*text, senderName);
      return;
    case code(NetEventCode::ReadyToPlay):
      if (auto rooms = services(world()).rooms; rooms && !senderName.empty())
        readyToPlayRecord(world()).note(rooms->roomName(), senderName);
      return;
    case kArrowBonusEventCode:
    case kRefusedEventCode:
    case kStateSyncEventCode:
    case kDiceSeedEventCode:
      return onRefereeEvent(eventcode, text, senderid);
    case kSeatStateEventCode:
    case kAutoTurnEventCode:
      if (!referee_.refereed() || senderid != kServerActor || !text) return drop("a seat's state not from the server");
      if (!setupDone_) return;
      return eventcode == kSeatStateEventCode ? onSeatState(*text) : onAutoTurn(*text, senderid);
    case kStakeBookedEventCode:
    case kPrizeBookedEventCode:
    case kStakeRefusedEventCode:
      if (senderid != kServerActor || !text) return drop("a booked figure not from the server");
      return onBooked(eventcode, *text);
    case kRematchEventCode:
    case kRematchStartEventCode:
      if (senderid != kServerActor || !text) return drop("a rematch answer not from the server");
      return onRematch(eventcode, *text);
    default: return;  // other components handle their own codes
  }
}

void GameGUIController::onBooked(int eventcode, const std::string& text) {
  GameManager& gm = GameManager::Instance(world());
  if (eventcode == kStakeRefusedEventCode) {
    // Someone could not pay: the match is a free one, the board's prizes are none.
    log().write("The match goes on without stakes: " + text);
    firstPlacePrize = secondPlacePrize = 0;
    bookedPrize_ = 0;
    if (Text* t = firstPrizeText.get()) t->text = "0";
    if (Text* t = secondPrizeText.get()) t->text = "0";
    return;
  }
  // "stake;coins;first;second" or "prize;coins;match;code": whole numbers, the match's
  // reference in the books and the claim code the wallet pays the prize against.
  const auto fields = splitEventText(text);
  const auto number = [&fields](std::size_t k) -> std::optional<long long> {
    if (k >= fields.size()) return std::nullopt;
    const std::string& part = fields[k];
    if (part.empty() || part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(part);
  };
  const auto figure = number(0), coins = number(1);
  if (!figure || !coins) return log().write("Dropped booked figure: " + text);
  gm.myPlayerData.adoptServerValue(MyPlayerData::CoinsKey, std::to_string(*coins));
  if (eventcode == kStakeBookedEventCode) {
    bookedStake_ = static_cast<int>(*figure);
    const auto first = number(2), second = number(3);
    if (!first || !second) return;
    firstPlacePrize = static_cast<int>(*first);
    secondPlacePrize = static_cast<int>(*second);
    if (Text* t = firstPrizeText.get()) t->text = std::to_string(firstPlacePrize);
    if (Text* t = secondPrizeText.get()) t->text = std::to_string(secondPlacePrize);
    return;
  }
  bookedPrize_ = static_cast<int>(*figure);
  GameObject* window = GameFinishWindow.get();
  if (auto* results = window ? window->GetComponent<GameFinishWindowController>() : nullptr; results && FinishWindowActive)
    results->showBookedPrize(*bookedPrize_);
  // Only a prize is claimed from the wallet, with the code the server registered for it.
  const std::string match = fields.size() > 2 ? fields[2] : std::string();
  const std::string code = fields.size() > 3 ? fields[3] : std::string();
  if (*bookedPrize_ > 0 && !match.empty() && !code.empty()) WinGameapiCall(*bookedPrize_, match, code);
}

void GameGUIController::onRefereeEvent(int eventcode, const std::string* text, int senderid) {
  const std::string what = "Dropped event " + std::to_string(eventcode) + ": ";
  if (!referee_.refereed()) return log().write(what + "this match has no referee");
  if (senderid != kServerActor || !text) return log().write(what + "not the server's");
  if (!setupDone_) return log().write(what + "before the match was set up");
  switch (eventcode) {
    case static_cast<int>(EnumGame::DiceRoll):
    case kArrowBonusEventCode: {
      // "value;player;n": kept for the check at the end, then played as the seat's roll (its
      // own device, and every device for a computer seat, moves by it).
      const int faces = eventcode == kArrowBonusEventCode ? 5 : 6;
      std::string why;
      const auto fields = readEventInts(*text, 3, why);
      if (!fields || !referee_.noteDraw(world(), faces, *text)) return log().write(what + "not a draw: " + *text);
      const int value = (*fields)[0], player = (*fields)[1];
      if (player < 0 || player >= static_cast<int>(playerObjects.size())) return log().write(what + "no player " + std::to_string(player));
      const auto kind = faces == 5 ? SeatEvent::Kind::ArrowBonus : SeatEvent::Kind::Board;
      return enqueue(player, SeatEvent{kind, DiceRolled{player, value}, senderid});
    }
    case kRefusedEventCode:
      // The server kept an event of this device from the others: its log says why. Nothing is
      // shown; a resync follows where the device drifted. A roll it asked for that the server
      // does not await (the device thinks it rolls again, the server awaits the turn's end)
      // ends its turn here, whose hash brings the server's position.
      log().write("Refused by the server: " + *text);
      if (text->rfind(std::to_string(kRollRequestEventCode) + ";RollNotAwaited", 0) == 0 && currentPlayerIndex == myIndex)
        if (LudoGameController* ludo = board()) ludo->sendFinishTurnWithDelay();
      return;
    case kStateSyncEventCode: {
      LudoGameController* ludo = board();
      const std::string before = ludo ? rules::stateText(ludo->boardState()) : std::string();
      if (!ludo || !ludo->adoptPosition(*text)) return log().write(what + "a position that does not fit: " + *text);
      return log().write("Adopted the server's position: " + *text + " (held " + before + ")");
    }
    case kDiceSeedEventCode:
      if (!referee_.reveal(*text)) return log().write(what + "not a seed: " + *text);
      log().write("Dice check: " + referee_.verdictLine().value_or(""));
      return showDiceVerdict();
    default: return;
  }
}

// ---------------------------------------------------------------- keeping events in order

void GameGUIController::enqueue(int playerIndex, SeatEvent event) {
  if (arrivals_.size() + waiting_[static_cast<std::size_t>(playerIndex)].size() >= kMaxWaiting) {
    log().write("Dropped event of player " + std::to_string(playerIndex) + ": too many waiting");
    return;
  }
  arrivals_.emplace_back(playerIndex, std::move(event));
  pumpEvents();
}

bool GameGUIController::nothingHeld() const {
  if (!arrivals_.empty()) return false;
  for (const auto& queue : waiting_)
    if (!queue.empty()) return false;
  return true;
}

std::size_t GameGUIController::heldEventCount() const {
  std::size_t total = arrivals_.size();
  for (const auto& queue : waiting_) total += queue.size();
  return total;
}

bool GameGUIController::mayApplyNow(int playerIndex, const SeatEvent& event) const {
  if (event.kind == SeatEvent::Kind::Left || FinishWindowActive) return true;
  if (event.kind == SeatEvent::Kind::Auto) return AllPlayersReady && currentPlayerIndex == playerIndex;
  if (!isSeatActive(playerIndex)) return true;  // applying it drops or ignores it
  // A player finishes on his own turn, or as the last one playing once every other player has
  // finished or left. A finish that comes while this device has not got that far (it is
  // still playing the computer seat whose finish left him last) waits for it, so that every
  // device records the same finishing order.
  if (event.kind == SeatEvent::Kind::Finished) return currentPlayerIndex == playerIndex || ActivePlayersInRoom <= 1;
  // Before the first turn a hand-over only moves the index; a roll or move waits for it.
  if (!AllPlayersReady) return event.kind == SeatEvent::Kind::HandOver;
  if (currentPlayerIndex != playerIndex) return false;
  // A computer seat's next roll from the server waits for the move this device chose for
  // its last one (each device pauses for its own time before it moves).
  if (event.kind != SeatEvent::Kind::HandOver && playerObjects[static_cast<std::size_t>(playerIndex)]->isBot)
    if (const LudoGameController* ludo = board(); ludo && ludo->computerMoveDue()) return false;
  return true;
}

bool GameGUIController::settleReplayOf(int playerIndex) {
  const PlayerObject& player = *playerObjects[static_cast<std::size_t>(playerIndex)];
  // A replayed roll shows its face at once...
  if (GameObject* diceObject = player.dice.get())
    if (auto* dice = diceObject->GetComponent<GameDiceController>())
      if (GameObject* anim = dice->diceAnim.get())
        if (auto* animator = anim->GetComponent<Animator>(); animator && animator->isPlaying(GameDiceController::kRollState))
          animator->finishNow();
  // ...and a slide still running ends on its cell now, so that its arrival counts for the
  // player who moved and not for whoever is on turn when it would have ended.
  for (const auto& pawn : player.pawns)
    if (GameObject* object = pawn.get())
      if (auto* controller = object->GetComponent<LudoPawnController>(); controller && controller->isMoving())
        controller->finishMoveNow();
  for (const auto& pawn : player.pawns)
    if (GameObject* object = pawn.get())
      if (auto* controller = object->GetComponent<LudoPawnController>(); controller && controller->isMoving()) return false;
  return true;
}

bool GameGUIController::drainHeld(int p) {
  auto& held = waiting_[static_cast<std::size_t>(p)];
  bool applied = false;
  // Asked again once the replay settled: a roll it ended may have started a computer's move.
  while (!held.empty() && mayApplyNow(p, held.front()) && settleReplayOf(p) && mayApplyNow(p, held.front())) {
    SeatEvent event = std::move(held.front());
    held.pop_front();
    apply(p, event);
    applied = true;
  }
  return applied;
}

void GameGUIController::pumpEvents() {
  if (pumping_ || !setupDone_ || nothingHeld()) return;  // every frame: mostly nothing waits
  pumping_ = true;
  for (bool progress = true; progress;) {
    progress = false;
    for (int p = 0; p < static_cast<int>(waiting_.size()); ++p) progress = drainHeld(p) || progress;
    // Arrivals in order; the first whose player still has a slide running holds up the rest,
    // so that events of different players keep the order in which they came.
    while (!arrivals_.empty()) {
      const int p = arrivals_.front().first;
      auto& held = waiting_[static_cast<std::size_t>(p)];
      if (!held.empty() || !mayApplyNow(p, arrivals_.front().second)) {
        held.push_back(std::move(arrivals_.front().second));
        arrivals_.pop_front();
        continue;
      }
      if (!settleReplayOf(p)) break;
      if (!mayApplyNow(p, arrivals_.front().second)) continue;  // the settled replay started a move: held now
      SeatEvent event = std::move(arrivals_.front().second);
      arrivals_.pop_front();
      apply(p, event);
      progress = true;
    }
  }
  pumping_ = false;
}

void GameGUIController::apply(int playerIndex, const SeatEvent& event) {
  switch (event.kind) {
    case SeatEvent::Kind::Board:
      if (FinishWindowActive || !isSeatActive(playerIndex)) {
        log().write("Dropped event " + std::to_string(static_cast<int>(codeOf(event.board))) + ": player " + std::to_string(playerIndex) +
                    " no longer plays");
        return;
      }
      if (LudoGameController* ludo = board()) ludo->onBoardEvent(event.board);
      return;
    case SeatEvent::Kind::ArrowBonus:
      if (FinishWindowActive || !isSeatActive(playerIndex)) return;
      if (LudoGameController* ludo = board()) {
        // A seat this device plays moves by it once its landing arrived here; another
        // device's player only shows it (his PawnMove follows).
        if (playerIndex == myIndex || playerObjects[static_cast<std::size_t>(playerIndex)]->isBot)
          ludo->serverArrowBonus(std::get<DiceRolled>(event.board).value);
        else
          ludo->onBoardEvent(event.board);
      }
      return;
    case SeatEvent::Kind::HandOver:
      onNextPlayerTurn(playerIndex);
      return;
    case SeatEvent::Kind::Auto:
      if (!FinishWindowActive && isSeatActive(playerIndex)) startAutoTurn(playerIndex);
      return;
    case SeatEvent::Kind::Finished:
      SetFinishGame(playerObjects[static_cast<std::size_t>(playerIndex)]->id, false);
      return;
    case SeatEvent::Kind::Left:
      setPlayerDisconnected(playerIndex);
      waiting_[static_cast<std::size_t>(playerIndex)].clear();
      std::erase_if(arrivals_, [playerIndex](const auto& entry) { return entry.first == playerIndex; });
      CheckPlayersIfShouldFinishGame();
      takeOverComputerRoll();
      return;
  }
}

void GameGUIController::takeOverComputerRoll() {
  // The master who left may have been about to ask for a computer seat's roll: the device that
  // is master now asks, when that seat waits for one here (a roll already on its way is
  // refused to this device alone, which is harmless).
  if (!referee_.refereed() || FinishWindowActive || !AllPlayersReady || playerObjects.empty()) return;
  const PlayerObject& current = *playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  const LudoGameController* ludo = board();
  if (!current.isBot || !ludo || ludo->computerMoveDue()) return;
  if (ludo->boardState().awaiting != rules::Awaiting::Roll) return;
  requestRoll();  // asks only when this device is the master
}

// ---------------------------------------------------------------- chat and friends

void GameGUIController::onChat(int eventcode, const std::string& text, const std::string& senderName) {
  const auto fields = splitEventText(text);
  if (fields.size() < 2) return;
  log().write("Received message " + fields[0] + " from " + fields[1]);
  // A phrase holding ";" arrives cut, and its next piece is no room name: it shows nowhere.
  if (fields[1] != senderName) {
    log().write("Dropped chat message: sent by " + senderName + " in the name of " + fields[1]);
    return;
  }
  int emoji = -1;
  if (eventcode == code(NetEventCode::SendChatEmojiMessage)) {
    const auto index = parseEventInt(fields[0]);
    if (!index || *index < 0) {
      log().write("Dropped chat emoji: no emoji " + fields[0]);
      return;
    }
    emoji = *index;
  }
  for (const auto& player : playerObjects)
    if (player->id == fields[1]) showBubble(*player, emoji < 0 ? &fields[0] : nullptr, emoji);
}

void GameGUIController::showBubble(PlayerObject& player, const std::string* phrase, int emoji) {
  GameObject* text = player.ChatBubbleText.get();
  GameObject* image = player.ChatbubbleImage.get();
  if (phrase) {
    if (text) {
      text->SetActive(true);
      if (auto* label = text->GetComponent<Text>()) label->text = *phrase;
    }
    if (image) image->SetActive(false);
  } else {
    if (text) text->SetActive(false);
    if (image && !emojiSprites.empty()) {
      image->SetActive(true);
      const std::size_t last = emojiSprites.size() - 1;
      if (auto* picture = image->GetComponent<Image>()) picture->sprite = emojiSprites[std::min(static_cast<std::size_t>(emoji), last)];
    }
  }
  playChatBubble(player.ChatBubble);
}

void GameGUIController::onAddFriend(const std::string& text, const std::string& senderName) {
  if (prefs(world()).GetInt(StaticStrings::FriendsRequestesKey, 0) != 0) {
    log().write("Invitations OFF");
    return;
  }
  const auto request = readFriendRequest(text);
  if (!request) return;
  if (request->requester != senderName) {
    log().write("Dropped friend request: sent by " + senderName + " in the name of " + request->requester);
    return;
  }
  if (request->requested != localRoomName(world())) return;
  GameObject* dialog = invitiationDialog.get();
  if (auto* window = dialog ? dialog->GetComponent<ChatPresenceListener2>() : nullptr)
    window->showInvitationDialog(request->requester, request->name);
  else
    log().write(request->name + " want to add you to Friends");
}

void GameGUIController::ShowHideChatWindow() {
  GameObject* window = ChatWindow.get();
  if (!window) return;
  const bool show = !window->activeSelf();
  window->SetActive(show);
  if (Text* label = ChatButton.get()) label->text = show ? "X" : "CHAT";
}

}  // namespace quorvana
