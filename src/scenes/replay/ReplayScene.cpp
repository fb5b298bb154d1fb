/*
 * Builds the scene that plays back a recorded match or watches a running one. What to show is left
 * in the world as a PendingReplay before the scene loads; the build takes it, lays out the board,
 * dice, scrub bar, controls and chat, and gives a ReplayViewer handles to them all. Only then does
 * it pass the record to the viewer or add a MatchWatcher for an account. The controls find the
 * viewer in the world at each tap and call its methods.
 */
#include "scenes/replay/ReplayScene.h"

#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "replay/MatchWatcher.h"
#include "replay/ReplayViewer.h"
#include "scenes/board/BoardArt.h"
#include "scenes/board/BoardGeometry.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SharedPictures.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// The board's width on the canvas; its contents are laid out in board units and scaled to this.
constexpr float kBoardWidth = 680.0f;

// A pawn is two pictures of one cell's size, the top drawn as a child so it moves with the body.
// It is created at the board's origin, and the viewer moves it through its handle. Neither picture
// takes taps, as pawns here are only watched.
GameObject& pawnOf(World& world, GameObject& board, int corner, int index) {
  using namespace board;
  GameObject& pawn = look::place(world.createObject("Pawn " + std::to_string(corner) + "-" + std::to_string(index), &board),
                                 {}, {kCellUnits, kCellUnits});
  look::paint(pawn, "pawn", cornerColor(corner)).raycastTarget = false;
  GameObject& top = look::place(world.createObject("PawnTop", &pawn), {}, {kCellUnits, kCellUnits});
  look::paint(top, "pawn-top-" + std::to_string(corner), cornerColor(corner)).raycastTarget = false;
  return pawn;
}

// A button that acts on the scene's viewer.
GameObject& viewerButton(World& world, GameObject& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                         void (*act)(ReplayViewer&), Color color = look::kPrimary) {
  // `act` is a plain function pointer, so callers can pass only lambdas that capture nothing; all
  // they need comes in as the viewer.
  World* home = &world;
  return look::button(world, &parent, name, text, at, size, color, [home, act] {
    if (ReplayViewer* viewer = ReplayViewer::find(*home)) act(*viewer);
  });
}

void buildReplay(World& world) {
  // The request is taken out and then reset, so a later visit to the scene does not start with
  // this one again. The explicit reset is needed because a moved-from object may still hold old
  // values.
  PendingReplay pending = std::move(world.single<PendingReplay>());
  world.single<PendingReplay>() = {};
  World::BuildScope scope(world);
  GameObject& canvas = world.createObject("ReplayCanvas");
  look::fullScreen(canvas, look::kBackground);
  auto& viewer = canvas.AddComponent<ReplayViewer>();

  viewer.title = look::label(world, &canvas, "ReplayTitle", "Replay", {60, 585}, {560, 60}, 32, look::kInk, true).handle();
  // Without a scene to return to, no BACK button is made. The name is copied into the callback
  // because `pending` ends with this function.
  if (!pending.backScene.empty()) {
    World* home = &world;
    const std::string back = pending.backScene;
    look::button(world, &canvas, "BackButton", "BACK", {-280, 585}, {130, 60}, look::kMuted, [home, back] { home->loadScene(back); });
  }
  for (int s = 0; s < rules::kSeats; ++s) {
    // Seats are 180 apart from the left: seat 0 at x -270, seat 1 at -90. The chat bubbles below
    // use the same formula to stay under their seat's name, so change both together.
    const float x = -270.0f + 180.0f * static_cast<float>(s);
    GameObject& label = look::label(world, &canvas, "Seat" + std::to_string(s), "", {x, 525}, {180, 40}, 19, look::kInk, true);
    viewer.seatLabels[static_cast<std::size_t>(s)] = label.handle();
    Text* cpu = nullptr;
    viewer.computerMarks[static_cast<std::size_t>(s)] = look::computerMark(world, &label, {-30, 0}, {64, 30}, cpu).handle();
  }

  GameObject& frame = look::place(world.createObject("BoardFrame", &canvas), {0, 150}, {kBoardWidth, kBoardWidth});
  GameObject& board = look::place(world.createObject("Board", &frame), {}, {board::kBoardUnits, board::kBoardUnits});
  const float k = kBoardWidth / board::kBoardUnits;
  // Scaling the board object lets the art and the pawns use board units unchanged; a piece one
  // cell wide appears as kCellUnits * k on the canvas. The frame above it stays in canvas units.
  board.localScale = Vec3{k, k, 1.0f};
  GameObject& art = look::place(world.createObject("ReplayBoard", &board), {}, {board::kBoardUnits, board::kBoardUnits});
  look::paint(art, "ludo-board", look::kWhite).sprite = board::paintBoard();
  art.GetComponent<Image>()->raycastTarget = false;
  // Indexed by corner first and pawn second, in the same order as the viewer's table.
  for (int corner = 0; corner < rules::kSeats; ++corner)
    for (int p = 0; p < rules::kPawns; ++p)
      viewer.pawns[static_cast<std::size_t>(corner)][static_cast<std::size_t>(p)] = pawnOf(world, board, corner, p).handle();

  GameObject& dice = look::place(world.createObject("ReplayDice", &canvas), {-290, -250}, {90, 90});
  look::paint(dice, "dice", look::kWhite).sprite = board::paintDiceFace(1);
  viewer.dice = dice.handle();
  viewer.diceText = look::label(world, &canvas, "ReplayStatus", "", {50, -250}, {560, 50}, 28).handle();
  viewer.verdict = look::label(world, &canvas, "DiceVerdict", "", {0, -320}, {640, 50}, 30, look::kGo, true).handle();

  // The scrub bar: its fill shows the match's clock; a tap on a part of it jumps there.
  GameObject& bar = look::place(world.createObject("ScrubBar", &canvas), {0, -390}, {640, 34});
  // Neither the bar nor its fill takes taps, so they reach the segments laid over them.
  look::paint(bar, "button", {0.82f, 0.85f, 0.9f, 1.0f}).raycastTarget = false;
  GameObject& fill = look::place(world.createObject("ScrubFill", &bar), {}, {640, 34});
  Image& fillImage = look::paint(fill, "button", look::kPrimary);
  // The viewer shows progress by changing fillAmount from 0 to 1; the object itself keeps its full
  // width.
  fillImage.fillMethod = FillMethod::Horizontal;
  fillImage.fillAmount = 0.0f;
  fillImage.raycastTarget = false;
  viewer.scrubFill = fill.handle();
  const float part = 640.0f / kReplayScrubSteps;
  for (int i = 0; i < kReplayScrubSteps; ++i) {
    // Each segment is placed by its centre, hence the half step: the first one's centre lies half
    // a part in from the bar's left edge at -320.
    GameObject& segment = look::place(world.createObject("Scrub" + std::to_string(i), &bar),
                                      {-320.0f + part * (static_cast<float>(i) + 0.5f), 0}, {part, 34});
    World* home = &world;
    // Dividing by one less than the count makes the first segment jump to 0 and the last to
    // exactly 1, so both ends of the match can be reached. With five segments the values would be
    // 0, 0.25, 0.5, 0.75 and 1. The count must be at least 2, and the cast avoids integer
    // division.
    const double fraction = static_cast<double>(i) / (kReplayScrubSteps - 1);
    segment.AddComponent<Button>().addListener([home, fraction] {
      if (ReplayViewer* v = ReplayViewer::find(*home)) v->ScrubTo(fraction);
    });
  }
  viewer.clockText = look::label(world, &canvas, "ReplayClock", "0:00 / 0:00", {0, -440}, {400, 40}, 26, look::kMuted).handle();

  viewerButton(world, canvas, "StepBackButton", "< STEP", {-255, -520}, {160, 80}, [](ReplayViewer& v) { v.StepBack(); });
  // Play and speed are made without text and get a label of their own, whose handle the viewer
  // needs to change the wording as its state changes.
  GameObject& play = viewerButton(world, canvas, "PlayButton", "", {-85, -520}, {160, 80}, [](ReplayViewer& v) { v.TogglePlay(); },
                                  look::kGo);
  viewer.playLabel = look::label(world, &play, "Label", "PLAY", {}, {160, 80}, 30, look::kWhite, true).handle();
  viewerButton(world, canvas, "StepForwardButton", "STEP >", {85, -520}, {160, 80}, [](ReplayViewer& v) { v.StepForward(); });
  GameObject& speed = viewerButton(world, canvas, "SpeedButton", "", {255, -520}, {160, 80}, [](ReplayViewer& v) { v.NextSpeed(); },
                                   look::kMuted);
  viewer.speedLabel = look::label(world, &speed, "Label", "1x", {}, {160, 80}, 30, look::kWhite, true).handle();

  // A spectator sees each player's chat as a bubble under his seat's name for a few seconds,
  // as the match screen shows it; a line over the board names a sender the match has no seat of.
  ensureSharedPictures(world);
  // The shared pictures have to be ensured first, since the emoji are taken from the controller
  // found here. If there is none, the viewer's emoji stay as they were.
  if (auto* shared = StaticGameVariablesController::find(world)) viewer.emoji = shared->emoji;
  for (int s = 0; s < rules::kSeats; ++s) {
    GameObject& bubble = look::place(world.createObject("ChatBubble " + std::to_string(s), &canvas),
                                     {-270.0f + 180.0f * static_cast<float>(s), 462}, {176, 70});
    look::paint(bubble, "chat-bubble", look::kWhite).raycastTarget = false;
    look::label(world, &bubble, "BubbleText", "", {0, 4}, {160, 56}, 18, look::kInk, true);
    look::paint(look::place(world.createObject("BubbleImage", &bubble), {0, 4}, {50, 50}), "emoji-0", look::kWhite).raycastTarget = false;
    // Text and emoji share the bubble's centre, so just one of them should show for a message. The
    // bubble stays hidden until there is something to say.
    bubble.SetActive(false);
    viewer.bubbles[static_cast<std::size_t>(s)] = bubble.handle();
  }
  GameObject& chat = look::label(world, &canvas, "ReplayChat", "", {0, 440}, {640, 54}, 26, look::kWhite, true);
  look::paint(chat, "button", {0.16f, 0.18f, 0.26f, 0.9f}).raycastTarget = false;
  chat.SetActive(false);
  viewer.chat = chat.handle();

  // Placed at the board's centre, so a fault message covers the middle of the board when it is
  // shown.
  GameObject& fault = look::label(world, &canvas, "ReplayFault", "", {0, 150}, {640, 120}, 30, look::kWarn, true);
  look::paint(fault, "panel", look::kPanel);
  fault.SetActive(false);
  viewer.fault = fault.handle();

  // Comes after the layout because the viewer draws through the handles set above; showing the
  // record earlier would find them empty.
  if (pending.record) viewer.show(std::move(*pending.record));
  if (!pending.watchAccount.empty()) {
    auto& watcher = canvas.AddComponent<MatchWatcher>();
    watcher.account = pending.watchAccount;
    // A plain pointer is enough as the watcher and the viewer are components of the same canvas
    // object.
    watcher.viewer = &viewer;
    // Set last, so it replaces the default title, and also any title set by a record shown just
    // before.
    viewer.setTitleText("Asking to watch...");
  }
}

}  // namespace

// This only registers the builder under the scene's name; buildReplay runs when the scene is
// loaded, so the PendingReplay has to be filled in before that.
void registerReplayScene(World& world) { world.addScene(kReplaySceneName, [](World& w) { buildReplay(w); }); }

}  // namespace quorvana
