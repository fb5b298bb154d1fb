// The match controller's seats away (docs/protocol.md, "Away policy", "Drops and rejoins"): a
// dropped player's seat shows "Reconnecting… 42 s" while the server holds it, a turn whose
// ring ran out is played by the server and marked AUTO, a seat the computer took over carries
// the CPU mark (this device's own offers I'M BACK), and a match taken back on this device
// starts where the server holds it.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "match/MatchEventText.h"
#include "match/GameGUIController.h"
#include "match/MatchRoom.h"
#include "match/PlayerAvatarController.h"
#include "match/SeatAwayMark.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana {

bool GameGUIController::serverPlays(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(presence_.size())) return false;
  const auto i = static_cast<std::size_t>(playerIndex);
  return autoTurn_[i] || presence_[i] == Presence::Computer;
}

bool GameGUIController::placedHere(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return false;
  const auto i = static_cast<std::size_t>(playerIndex);
  return playerObjects[i]->isBot || (i < presence_.size() && presence_[i] != Presence::Here);
}

bool GameGUIController::serverPlaysTurn() const {
  if (playerObjects.empty() || playerObjects[static_cast<std::size_t>(currentPlayerIndex)]->isBot) return false;
  return serverPlays(currentPlayerIndex);
}

void GameGUIController::markPresence(int playerIndex, Presence presence, double holdSeconds) {
  presence_[static_cast<std::size_t>(playerIndex)] = presence;
  PlayerAvatarController* frame = avatarOf(playerIndex);
  if (!frame) return;
  SeatAwayMark* away = frame->AwayMark.get();
  if (away) away->hide();
  if (presence == Presence::Away && away) away->showReconnecting(holdSeconds);
  const bool bot = playerObjects[static_cast<std::size_t>(playerIndex)]->isBot;
  if (!bot) frame->showComputerMark(presence == Presence::Computer, "CPU");
  if (playerIndex == myIndex)
    if (GameObject* button = TakeSeatBackButton.get()) button->SetActive(presence == Presence::Computer);
}

void GameGUIController::onSeatState(const std::string& text) {
  const auto fields = splitEventText(text);
  const auto seat = fields.size() == 3 ? parseEventInt(fields[0]) : std::nullopt;
  const auto seconds = fields.size() == 3 ? parseEventInt(fields[2]) : std::nullopt;
  const std::string state = fields.size() == 3 ? fields[1] : std::string();
  if (!seat || !seconds || *seat < 0 || *seat >= static_cast<int>(playerObjects.size()) ||
      (state != "here" && state != "away" && state != "computer"))
    return log().write("Dropped seat state: " + text);
  const Presence presence = state == "here" ? Presence::Here : state == "away" ? Presence::Away : Presence::Computer;
  log().write("Seat of player " + std::to_string(*seat) + ": " + state);
  markPresence(*seat, presence, *seconds);
  // The computer took this device's own seat while on turn: the server plays the turn on.
  if (*seat == myIndex && presence == Presence::Computer && currentPlayerIndex == myIndex) startAutoTurn(myIndex);
  // A finished player may have been waiting for the last one, who is not there now.
  CheckPlayersIfShouldFinishGame();
}

void GameGUIController::onAutoTurn(const std::string& text, int senderid) {
  const auto fields = splitEventText(text);
  const auto seat = fields.size() == 2 ? parseEventInt(fields[0]) : std::nullopt;
  if (!seat || *seat < 0 || *seat >= static_cast<int>(playerObjects.size())) return log().write("Dropped AUTO turn: " + text);
  log().write("AUTO turn of player " + std::to_string(*seat) + ", " + fields[1] + " in a row");
  // Applied once the seat's turn has begun here, before the server's roll and move for it.
  enqueue(*seat, SeatEvent{SeatEvent::Kind::Auto, {}, senderid});
}

void GameGUIController::startAutoTurn(int playerIndex) {
  autoTurn_[static_cast<std::size_t>(playerIndex)] = true;
  // A seat the computer plays carries its CPU mark instead.
  if (PlayerAvatarController* frame = avatarOf(playerIndex); frame && presence_[static_cast<std::size_t>(playerIndex)] != Presence::Computer)
    if (SeatAwayMark* away = frame->AwayMark.get()) away->showAuto(true);
  if (playerIndex != myIndex || currentPlayerIndex != myIndex) return;
  // This device's player is not there: his dice and highlights go off, the server's roll and
  // move follow.
  GameManager& gm = GameManager::Instance(world());
  gm.isMyTurn = false;
  if (IMiniGame* miniGame = gm.miniGame.get()) miniGame->setOpponentTurn();
  PauseTimers();
}

void GameGUIController::ringRanOut() {
  if (!referee_.refereed() || currentPlayerIndex != myIndex) return SendFinishTurn();
  log().write("The ring ran out: the server plays the rest of the turn");
  GameManager& gm = GameManager::Instance(world());
  gm.isMyTurn = false;
  if (IMiniGame* miniGame = gm.miniGame.get()) miniGame->setOpponentTurn();
}

void GameGUIController::takeSeatBack() {
  if (!referee_.refereed()) return;
  log().write("I'M BACK: player " + std::to_string(myIndex) + " plays his seat again");
  raiseMatchEvent(world(), kTakeBackEventCode, std::int32_t{myIndex});
  if (GameObject* button = TakeSeatBackButton.get()) button->SetActive(false);
}

bool GameGUIController::resumeMatch(const std::string& text) {
  const nlohmann::json resume = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const int count = static_cast<int>(playerObjects.size());
  LudoGameController* ludo = board();
  try {
    if (!ludo || !resume.is_object() || resume.at("seats").size() != static_cast<std::size_t>(count)) throw std::out_of_range("seats");
    const int turn = resume.at("turn").get<int>();
    if (turn < 0 || turn >= count) throw std::out_of_range("turn");
    // The dice so far, as if this device had seen them: the check at the end covers them all.
    std::uint64_t n = 0;
    for (const auto& draw : resume.at("draws")) {
      const int faces = draw.at(0).get<int>();
      const std::string roll =
          std::to_string(draw.at(1).get<int>()) + ";" + std::to_string(draw.at(2).get<int>()) + ";" + std::to_string(++n);
      if (!referee_.noteDraw(world(), faces, roll)) throw std::out_of_range("draw");
    }
    if (!ludo->adoptPosition(resume.at("state").get<std::string>())) throw std::out_of_range("state");
    for (const auto& seat : resume.at("finished")) {
      const int s = seat.get<int>();
      if (s >= 0 && s < count) SetFinishGame(playerObjects[static_cast<std::size_t>(s)]->id, false);
    }
    const auto& presence = resume.at("presence");
    const auto& hold = resume.at("holdSeconds");
    for (int s = 0; s < count; ++s) {
      const std::string state = presence.at(static_cast<std::size_t>(s)).get<std::string>();
      if (state == "left") setPlayerDisconnected(s);
      if (state == "away" && s != myIndex) markPresence(s, Presence::Away, hold.at(static_cast<std::size_t>(s)).get<double>());
      if (state == "computer" && s != myIndex) markPresence(s, Presence::Computer, 0);
    }
    for (const auto& line : resume.at("chat"))
      if (line.at("content").is_string())
        onChat(line.at("code").get<int>(), line.at("content").get<std::string>(), line.at("sender").get<std::string>());
    currentPlayerIndex = turn;
    GameManager& gm = GameManager::Instance(world());
    gm.currentPlayer = playerObjects[static_cast<std::size_t>(turn)];
    if (resume.at("serverPlays").get<bool>() && !playerObjects[static_cast<std::size_t>(turn)]->isBot) startAutoTurn(turn);
    AllPlayersReady = true;
    log().write("Took the match up where the server holds it: player " + std::to_string(turn) + " on turn, awaiting " +
                resume.at("awaiting").get<std::string>());
    SetTurn();
    const double ringMs = resume.at("ringMs").get<double>();
    if (UpdatePlayerTimer* ring = ringOf(turn); ring && gm.playerTime > 0.0f) ring->setFill(static_cast<float>(ringMs / 1000.0 / gm.playerTime));
    if (turn == myIndex && !serverPlays(myIndex)) {
      const std::string awaiting = resume.at("awaiting").get<std::string>();
      if (awaiting == "move") {
        // The roll held for this player: its face and his pawns to choose from.
        if (GameDiceController* dice = ludo->diceOf(*playerObjects[static_cast<std::size_t>(turn)])) dice->RollDiceStart(resume.at("roll").get<int>());
      } else if (awaiting == "turnEnd") {
        ludo->sendFinishTurnWithDelay();
      }
    }
  } catch (const std::exception& fault) {
    log().write(std::string("The server's match does not fit here (") + fault.what() + "): " + text.substr(0, 300));
    return false;
  }
  // What reached this device before it was set up, in order.
  for (const EarlyEvent& event : std::exchange(early_, {})) OnEvent(event.code, event.content, event.sender);
  return true;
}

}  // namespace quorvana
