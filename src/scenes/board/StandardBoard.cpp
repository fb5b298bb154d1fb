/*
 * Creates the objects of the playing board and connects them by handles and refs. The ring cells
 * are made before the routes, because each corner's route is put together from those shared cells
 * plus six of its own, and a pawn is given its finished route as it is made. The controller object
 * comes before the dice, which keep its handle. Taps and the end of the roll animation arrive
 * through callbacks that do nothing when their target is gone. Creation order is also sibling
 * order, so the board picture, made first, lies under the rest.
 */
#include "scenes/board/StandardBoard.h"

#include "scenes/board/BoardArt.h"
#include "scenes/board/UiBoardCues.h"

#include <string>

#include "board/DiceController2.h"
#include "board/GameDiceController.h"
#include "board/HighlightFollowPawn.h"
#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace quorvana {
namespace {

using namespace board;


// Without a tint the Image gets a default-built Color. The sprite is set by name, and callers that
// paint their own picture replace it afterwards.
GameObject& picture(World& world, GameObject& parent, const std::string& name, const std::string& sprite, Vec2 size,
                    Color color = {}) {
  GameObject& object = world.createObject(name, &parent);
  object.size = size;
  auto& image = object.AddComponent<Image>();
  image.sprite.name = sprite;
  image.color = color;
  return object;
}

// The flags belong to the cell, not to a route, so every corner whose route passes through a ring
// cell meets the same flags.
Ref<LudoPathObjectController> makeCell(World& world, GameObject& board, const std::string& name, GridPoint at,
                                       bool safe, bool arrow) {
  GameObject& object = picture(world, board, name, "cell", {kCellUnits, kCellUnits});
  object.anchoredPosition = boardPosition(at);
  auto& cell = object.AddComponent<LudoPathObjectController>();
  cell.isProtectedPlace = safe;
  cell.isOnArrow = arrow;
  return &cell;
}

// Adds one more AudioSource on each call, so an object can carry several; a pawn ends up with
// four.
AudioSource& sound(GameObject& object, const std::string& clip, float frequency, double seconds) {
  auto& source = object.AddComponent<AudioSource>();
  source.clip = AudioClip{clip, seconds, frequency};
  return source;
}

GameObject& makePawn(World& world, GameObject& board, int corner, int index,
                     const std::vector<Ref<LudoPathObjectController>>& route) {
  GameObject& object = picture(world, board, "Pawn " + std::to_string(corner) + "-" + std::to_string(index), "pawn",
                               {kCellUnits, kCellUnits}, cornerColor(corner));
  // Pawn 3 of corner 0 has slot column 0 + 1.5 + 2 = 3.5 and row 9 + 1.5 + 2 = 12.5, which is
  // (-70, -110) in board units.
  object.anchoredPosition = boardPosition(yardSlot(corner, index));
  auto& button = object.AddComponent<Button>();
  button.interactable = false;
  auto& pawn = object.AddComponent<LudoPawnController>();
  pawn.index = index;
  pawn.path = route;
  // buildGameScene finds PawnTop and PawnTopMultiple by these names, so a rename has to be made
  // there too.
  GameObject& top = picture(world, object, "PawnTop", "pawn-top", {kCellUnits, kCellUnits},
                            cornerColor(corner));
  GameObject& pair = picture(world, object, "PawnTopMultiple", "pawn-top-double", {kCellUnits, kCellUnits},
                             cornerColor(corner));
  pair.SetActive(false);
  GameObject& ring = picture(world, object, "Highlight", "tap-ring", {kCellUnits * 1.4f, kCellUnits * 1.4f});
  ring.AddComponent<HighlightFollowPawn>();
  ring.SetActive(false);
  pawn.pawnTop = top.handle();
  pawn.pawnTopMultiple = pair.handle();
  pawn.highlight = ring.handle();
  pawn.killedPawnSound = &sound(object, "pawn-killed", 220.0f, 0.3);
  pawn.inHomeSound = &sound(object, "pawn-home", 880.0f, 0.4);
  pawn.sound.emplace_back(&sound(object, "pawn-step-1", 523.0f, 0.08));
  pawn.sound.emplace_back(&sound(object, "pawn-step-2", 587.0f, 0.08));
  Ref<LudoPawnController> ref(&pawn);
  button.addListener([ref] {
    if (LudoPawnController* tapped = ref.get()) tapped->MakeMove();
  });
  return object;
}

GameObject& makeDice(World& world, GameObject& board, int corner, const StandardBoardOptions& options,
                     GameObject& controller) {
  static constexpr std::array<Vec2, kCorners> kDicePlaces{{{-120, -180}, {-120, 180}, {120, 180}, {120, -180}}};
  GameObject& object = picture(world, board, "Dice " + std::to_string(corner), "dice", {30, 30});
  // Indexed without a clamp, so corner has to be 0-3. The board ends 150 units from its centre; a
  // dice at 180 with half size 15 begins at 165, just outside.
  object.anchoredPosition = kDicePlaces[static_cast<std::size_t>(corner)];
  auto& button = object.AddComponent<Button>();
  button.interactable = false;
  auto& dice = object.AddComponent<GameDiceController>();
  dice.isMyDice = corner == 0;  // corner 0 is the local player's on every device
  dice.LudoController = controller.handle();
  dice.rollSound = &sound(object, "dice-roll", 330.0f, 0.5);
  // Value v lands at index v - 1, so index 0, used for the first shown face below, is a 1.
  for (int v = 1; v <= 6; ++v) dice.diceValueSprites.push_back(paintDiceFace(v));

  GameObject& face = picture(world, object, "DiceValue", "dice-1", {30, 30});
  face.GetComponent<Image>()->sprite = dice.diceValueSprites[0];
  GameObject& anim = picture(world, object, "DiceAnim", "dice-rolling", {30, 30});
  anim.GetComponent<Image>()->sprite = paintDiceFace(0);
  // The reporter sits on the animated child and points back to the dice through mainDice; the end
  // of the roll state calls its FinishAnim.
  auto& reporter = anim.AddComponent<DiceController2>();
  reporter.mainDice = object.handle();
  Ref<DiceController2> reporterRef(&reporter);
  anim.AddComponent<Animator>().addState(GameDiceController::kRollState, options.rollAnimationSeconds, [reporterRef] {
    if (DiceController2* r = reporterRef.get()) r->FinishAnim();
  });
  anim.SetActive(false);
  GameObject& arrow = picture(world, object, "Arrow", "dice-pointer", {20, 20});
  arrow.anchoredPosition = {0, 30};
  arrow.SetActive(false);
  // Made last, so this half-transparent black lies over the face; unlike the arrow and the
  // animation it starts active.
  GameObject& shade = picture(world, object, "NotInteractable", "dice-shade", {30, 30}, {0, 0, 0, 0.5f});
  dice.diceValueObject = face.handle();
  dice.diceAnim = anim.handle();
  dice.arrowObject = arrow.handle();
  dice.notInteractable = shade.handle();
  Ref<GameDiceController> ref(&dice);
  button.addListener([ref] {
    if (GameDiceController* tapped = ref.get()) tapped->RollDice();
  });
  return object;
}

}  // namespace

StandardBoard buildStandardBoard(World& world, GameObject* parent, const StandardBoardOptions& options) {
  // The cues belong to the world, so a second board in it shares them.
  installUiBoardCues(world);
  World::BuildScope build(world);
  StandardBoard out;
  GameObject& frame = world.createObject("BoardFrame", parent);
  frame.size = {options.frameWidth, options.frameWidth};
  GameObject& board = world.createObject("Board", &frame);
  board.size = {kBoardUnits, kBoardUnits};
  out.frame = frame.handle();
  out.board = board.handle();
  GameObject& art = picture(world, board, "LudoBoard", "ludo-board", {kBoardUnits, kBoardUnits});
  art.GetComponent<Image>()->sprite = paintBoard();
  out.picture = art.handle();

  std::vector<Ref<LudoPathObjectController>> ring;
  for (int r = 0; r < kRingCells; ++r) {
    ring.push_back(makeCell(world, board, "Cell " + std::to_string(r), ringCell(r), isSafeRingCell(r), isArrowRingCell(r)));
    out.ring.push_back(ring.back()->gameObject().handle());
  }
  std::array<std::vector<Ref<LudoPathObjectController>>, kCorners> routes;
  for (int q = 0; q < kCorners; ++q) {
    auto& route = routes[static_cast<std::size_t>(q)];
    // Corner 1 takes ring cells 13 to 51, then 0 to 11: entry 50 is (13 + 50) % 52 = 11. Cell 12,
    // just behind its start, is left out of its route.
    for (int k = 0; k <= 50; ++k) route.push_back(ring[static_cast<std::size_t>(ringIndexOnRoute(q, k))]);
    for (int k = 0; k <= kHomeColumnCells; ++k) {
      const bool home = k == kHomeColumnCells;
      // Every home cell is a safe cell: no joint forms there, so all four pawns get home.
      const std::string name = home ? "HomeCell " + std::to_string(q) : "HomeColumn " + std::to_string(q) + "-" + std::to_string(k);
      // These six cells are not shared between corners; they become route entries 51-56, with home
      // last.
      route.push_back(makeCell(world, board, name, homeStretchCell(q, k), home, false));
      out.homeStretch[static_cast<std::size_t>(q)].push_back(route.back()->gameObject().handle());
    }
    GameObject& lock = picture(world, board, "HomeLock " + std::to_string(q), "home-lock", {kCellUnits, kCellUnits});
    // k = 2 is the middle of the five column cells; for corner 0 that is column 7, row 11.
    lock.anchoredPosition = boardPosition(homeStretchCell(q, 2));
    lock.SetActive(false);
    out.homeLocks[static_cast<std::size_t>(q)] = lock.handle();
  }
  // out.arrows follows kArrowRingCells, so its index q is the marking on ring cell 13q + 4.
  for (int r : kArrowRingCells) {
    GameObject& arrow = picture(world, board, "BoardArrow " + std::to_string(r), "board-arrow", {kCellUnits, kCellUnits});
    arrow.anchoredPosition = boardPosition(ringCell(r));
    arrow.SetActive(false);
    out.arrows.push_back(arrow.handle());
  }

  GameObject& controllerObject = world.createObject(LudoGameController::kObjectName, parent);
  auto& controller = controllerObject.AddComponent<LudoGameController>();
  controller.gameBoard = board.handle();
  controller.gameBoardScaler = frame.handle();
  controller.GameGui = options.gameGui;
  out.controller = controllerObject.handle();

  // Pawns1 to Pawns4 belong to corners 0 to 3, one number apart.
  std::array<std::vector<ObjectHandle>*, kCorners> lists{&controller.Pawns1, &controller.Pawns2, &controller.Pawns3,
                                                         &controller.Pawns4};
  for (int q = 0; q < kCorners; ++q) {
    for (int i = 0; i < kPawnsPerCorner; ++i) {
      GameObject& pawn = makePawn(world, board, q, i, routes[static_cast<std::size_t>(q)]);
      out.pawns[static_cast<std::size_t>(q)].push_back(pawn.handle());
      lists[static_cast<std::size_t>(q)]->push_back(pawn.handle());
    }
  }
  // Dice are pushed in corner order, so an index into controller.dice is a corner.
  for (int q = 0; q < kCorners; ++q) {
    GameObject& dice = makeDice(world, board, q, options, controllerObject);
    out.dice[static_cast<std::size_t>(q)] = dice.handle();
    controller.dice.push_back(dice.handle());
  }
  return out;
}

}  // namespace quorvana
