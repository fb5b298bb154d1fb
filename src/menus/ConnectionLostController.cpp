#include "menus/ConnectionLostController.h"

#include "menus/InitMenuScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

void show(const ObjectHandle& handle, bool shown) {
  if (GameObject* object = handle.get()) object->SetActive(shown);
}

}  // namespace

void drawOnTop(GameObject& root) {
  // Kept across scenes, the window's root comes before the scene's own: it moves behind them,
  // at the start of the next frame (not while a frame walks the roots).
  World* home = &root.world();
  const ObjectHandle handle = root.handle();
  home->post([handle] {
    if (GameObject* object = handle.get()) object->SetAsLastSibling();
  });
}

void ConnectionLostController::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).connectionLost = this;
  // The device has no reachability report: a lost network shows up as failed requests.
  if (ConnectionDropNotice& drop = world().single<ConnectionDropNotice>(); drop.pending) {
    drop.pending = false;
    showProblem(ConnectionProblem::Lost);
  }
}

void ConnectionLostController::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // The cast yields the ConnectionLostView part of this object, the type to compare with; a
  // controller that registered later keeps its place.
  if (gm.connectionLost.get() == static_cast<ConnectionLostView*>(this)) gm.connectionLost.reset();
}

ConnectionLostController* findConnectionLost(World& world) {
  // Only a ConnectionLostController registers itself there.
  return static_cast<ConnectionLostController*>(GameManager::Instance(world).connectionLost.get());
}

void ConnectionLostController::showDialog() { showProblem(ConnectionProblem::LoginError); }

void ConnectionLostController::showProblem(ConnectionProblem problem) {
  // A drop already told stays told while the login that follows finds no server, and a player
  // who chose what to do is not asked again until the server has answered.
  if (problem == ConnectionProblem::Unreachable && ((problem_ == ConnectionProblem::Lost && dialogShown()) || answered_)) return;
  problem_ = problem;
  const char* heading = "Connection lost";
  const char* text = "The server did not accept the login.";
  switch (problem) {
    case ConnectionProblem::LoginError: break;
    case ConnectionProblem::Unreachable:
      heading = "No connection to the server";
      text = "The server cannot be reached. The game keeps trying; meanwhile you can play offline against the computer.";
      break;
    case ConnectionProblem::Lost:
      heading = "Connection lost";
      text = "The connection to the server dropped and the match ended. You are logged in again as soon as it answers.";
      break;
  }
  if (Text* t = title.get()) t->text = heading;
  if (Text* t = detail.get()) t->text = text;
  show(waitButton, problem != ConnectionProblem::LoginError);
  show(menuButton, problem == ConnectionProblem::Lost);
  show(offlineButton, true);
  show(closeButton, problem == ConnectionProblem::LoginError);
  show(window, true);
  drawOnTop(gameObject());
}

void ConnectionLostController::serverBack() {
  answered_ = false;
  if (!dialogShown()) return;
  if (problem_ == ConnectionProblem::Unreachable) {
    show(window, false);
    return;
  }
  if (problem_ == ConnectionProblem::Lost) show(window, false);
}

bool ConnectionLostController::dialogShown() const {
  GameObject* shown = window.get();
  return shown && shown->activeSelf();
}

void ConnectionLostController::closeApp() {
  log().write("Quit");
  quitRequested = true;
}

void ConnectionLostController::destroy() {
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

void ConnectionLostController::waitForServer() {
  answered_ = true;
  show(window, false);
}

void ConnectionLostController::backToMenu() {
  answered_ = true;
  show(window, false);
  // The menu without an account until the login gets through (it offers what needs no server).
  if (world().sceneName() != "MenuScene") enterMenuOffline(world());
}

void ConnectionLostController::playOffline() {
  answered_ = true;
  show(window, false);
  log().write("Play offline after a connection problem");
  if (world().sceneName() == "MenuScene") {
    if (InitMenuScript* menu = findMenu(world())) menu->playOffline();
    return;
  }
  offlineTables_ = true;  // the menu opens its offline tables
  enterMenuOffline(world());
}

bool ConnectionLostController::takeOfflineTablesRequest() {
  const bool wanted = offlineTables_;
  offlineTables_ = false;
  return wanted;
}

}  // namespace quorvana
