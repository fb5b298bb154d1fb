/*
 * Builds the fortune wheel screen and its button on the menu. The prize table drives everything:
 * its order fixes the painted sectors, the value labels and the sectors given to
 * FortuneWheelManager, which runs the spin and calls back with the prize. The disc is painted
 * pixel by pixel into a picture, while the numbers are separate labels that WheelScreenView moves
 * around the circle as it turns. addWheelScreen creates the nodes first and then connects them to
 * the manager, all while the screen is still hidden.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/store/StoreScreens.h"
#include "store/FortuneWheelManager.h"

namespace quorvana {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kWheelSize = 560;
// Distance of the labels from the wheel's middle. The 280-pixel picture is shown at twice its
// size, so the coloured ring runs from 52 to 258 and the labels stand well inside it.
constexpr float kLabelRadius = 190;

// The weight is passed on as the sector's Probability. The weights in the table add up to 132, so
// they are not percentages.
struct Prize {
  int coins, weight;
};
// In wheel order; the big prizes are rare.
constexpr Prize kPrizes[] = {{100, 30}, {500, 12}, {200, 25}, {1000, 6}, {150, 28}, {2000, 3}, {300, 20}, {750, 8}};
// Should divide 360 evenly: sectorMiddleClockwise divides whole numbers, while wheelPicture uses a
// fractional step. With 8 sectors both give 45 degrees; with 7 the labels would drift away from
// the painted sectors.
constexpr int kSectors = static_cast<int>(sizeof kPrizes / sizeof kPrizes[0]);

// The sector under the pointer at the top after a turn of `rotation` (degrees, counter-clockwise):
// the wheel turns sector i by (360 / n) * (i + 1), so sector i's middle sits that far clockwise
// from the top on the unturned wheel.
float sectorMiddleClockwise(int i) { return static_cast<float>((360 / kSectors) * (i + 1)); }

// Packs red into the lowest byte and alpha into the highest. Channels are clamped and rounded, so
// {1, 0.5, 0, 1} becomes 255, 128, 0, 255, or 0xFF0080FF.
std::uint32_t rgba(Color c) {
  auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | channel(c.a) << 24;
}

// The wheel's picture: coloured sectors, a gold rim and a hub, transparent outside the disc.
Picture wheelPicture() {
  constexpr int kSize = 280;
  static const Color kColors[] = {{0.13f, 0.45f, 0.87f, 1}, {0.12f, 0.62f, 0.32f, 1}, {0.93f, 0.5f, 0.1f, 1},
                                  {0.55f, 0.3f, 0.85f, 1}};
  // Zero means alpha 0 as well, so pixels the loop skips outside the disc stay transparent.
  auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(kSize * kSize), 0u);
  const float c = kSize / 2.0f, outer = c - 1, rim = outer - 10, hub = 26;
  const float step = 360.0f / kSectors;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Measures from the middle of the pixel, with dy turned round so that up is positive
      // although rows count downwards.
      const float dx = x + 0.5f - c, dy = c - (y + 0.5f), d = std::hypot(dx, dy);
      if (d > outer) continue;
      // Gold is what remains between rim and outer, the band from 129 to 139 pixels.
      Color color = look::kGold;
      if (d < rim && d > hub) {
        // Clockwise from the top; sector i spans its middle ± half a step.
        float clockwise = std::atan2(dx, dy) * 180.0f / kPi;
        // With dx as the first argument of atan2, zero points up and angles grow clockwise. The
        // left half comes out negative and is moved to 180 to 360.
        if (clockwise < 0) clockwise += 360.0f;
        // Adding kSectors keeps the value positive before the modulo. At 45 degrees, 0.5 + 8 gives
        // sector 0; at 10 degrees, -0.28 + 8 gives sector 7, whose middle is at the top.
        const int sector = static_cast<int>(std::floor((clockwise - step / 2.0f) / step + kSectors)) % kSectors;
        color = kColors[sector % 4];
        // Paints the first 0.9 degrees of each sector white. The added 360 keeps fmod from seeing
        // a negative angle in the first half step.
        if (std::fmod(clockwise - step / 2.0f + 360.0f, step) < 0.9f) color = look::kWhite;  // the sector lines
      } else if (d <= hub) {
        color = look::kWhite;
      }
      (*pixels)[static_cast<std::size_t>(y * kSize + x)] = rgba(color);
    }
  Picture picture;
  picture.name = "fortune-wheel";
  picture.width = picture.height = kSize;
  picture.pixels = std::move(pixels);
  return picture;
}

// Keeps the prize labels on their sectors while the wheel turns (children are not turned), and
// shows a spin button that cannot be tapped faded (the wheel whitens the button's own picture).
class WheelScreenView : public Cloneable<WheelScreenView> {
 public:
  ObjectHandle wheel;
  std::vector<ObjectHandle> labels;
  std::vector<std::pair<Ref<Button>, Ref<Image>>> faces;
  void Update() override {
    for (auto& [button, face] : faces)
      if (button && face) face->color.a = button->interactable ? 1.0f : 0.45f;
    const GameObject* circle = wheel.get();
    if (!circle) return;
    for (std::size_t i = 0; i < labels.size(); ++i)
      if (GameObject* label = labels[i].get()) {
        // Rotation counts counter-clockwise, hence the subtraction. Label 0 stands at 45 degrees
        // on the unturned wheel, offset by about (134, 134); after a turn of 45 it is at the top,
        // offset by (0, 190).
        const float clockwise = (sectorMiddleClockwise(static_cast<int>(i)) - circle->rotation) * kPi / 180.0f;
        label->anchoredPosition = circle->anchoredPosition + Vec2{kLabelRadius * std::sin(clockwise), kLabelRadius * std::cos(clockwise)};
      }
  }
};

}  // namespace

void addWheelScreen(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  GameObject& screen = sceneNode(world, &screenRoot, "FortuneWheelScreen", false);
  look::fullScreen(screen, look::kBackground);
  look::label(world, &screen, "Title", "Fortune Wheel", {0, 440}, {640, 80}, 48, look::kInk, true);

  GameObject& purse = look::place(sceneNode(world, &screen, "WheelCoins"), {0, 340}, {300, 80});
  look::paint(purse, "panel", look::kPanel);
  look::paint(look::place(sceneNode(world, &purse, "CoinIcon"), {-110, 0}, {50, 50}), "coin-dot", look::kGold);
  GameObject& coins = look::label(world, &purse, "CurrentCoinsText", "0", {20, 0}, {200, 70}, 36, look::kInk, true);
  GameObject& delta = look::label(world, &screen, "DeltaCoinsText", {}, {220, 340}, {140, 60}, 34, look::kGo, true);

  GameObject& circle = look::place(sceneNode(world, &screen, "Circle"), {0, -20}, {kWheelSize, kWheelSize});
  circle.AddComponent<Image>().sprite = wheelPicture();
  // The pointer's middle is at y = 270, 10 above the wheel's upper edge at 260, so its lower part
  // overlaps the rim.
  GameObject& pointer = look::place(sceneNode(world, &screen, "Pointer"), {0, -20 + kWheelSize / 2 + 10}, {60, 60});
  look::paint(pointer, "dice-pointer", look::kWarn);

  auto& wheel = screen.AddComponent<FortuneWheelManager>();
  auto& labels = screen.AddComponent<WheelScreenView>();
  labels.wheel = circle.handle();
  for (int i = 0; i < kSectors; ++i) {
    GameObject& value = look::label(world, &screen, "SectorValue" + std::to_string(i), {}, {0, 0}, {120, 50}, 30, look::kWhite, true);
    labels.labels.push_back(value.handle());
    FortuneWheelSector sector;
    sector.ValueTextObject = value.handle();
    sector.RewardValue = std::to_string(kPrizes[i].coins);
    sector.Probability = kPrizes[i].weight;
    Ref<FortuneWheelManager> self(&wheel);
    const int prize = kPrizes[i].coins;
    // Copies the amount into the callback, so each sector pays its own prize whatever the loop
    // does afterwards.
    sector.RewardCallback = [self, prize] {
      if (FortuneWheelManager* w = self.get()) w->RewardCoins(prize);
    };
    wheel.Sectors.push_back(sector);
  }
  // The labels were all created at {0, 0}; this spreads them round the wheel without waiting for
  // the first Update. It needs only the wheel handle and the labels, both set by now.
  labels.Update();

  // The countdown to the next free spin, and "Ready!" once it is due.
  GameObject& timer = look::place(sceneNode(world, &screen, "NextTurnTimerWrapper"), {0, -360}, {420, 70});
  look::paint(timer, "panel", look::kPanel);
  GameObject& waitLabel = look::place(sceneNode(world, &timer, "TimeToFreeTurnIndicator"), {-90, 0}, {220, 60});
  look::label(world, &waitLabel, "Label", "Free spin in", {0, 0}, {220, 60}, 26, look::kMuted);
  GameObject& freeReady = look::label(world, &timer, "FreeTurnIndicator", "Free spin!", {-90, 0}, {220, 60}, 26, look::kGo, true);
  freeReady.SetActive(false);
  GameObject& countdown = look::label(world, &timer, "NextFreeTurnTimerText", {}, {110, 0}, {180, 60}, 30, look::kInk, true);

  World* home = &world;
  // Makes both spin buttons in the same place, so only one of them should be active at a time. The
  // face is a child image because its fading must not clash with the button's own picture, and the
  // caption is added after it to be drawn on top.
  auto spinButton = [&](const char* name, const std::string& text, Color color) -> GameObject& {
    GameObject& object = controllerButton<FortuneWheelManager>(
        world, &screen, name, [](World& w) { return w.findComponent<FortuneWheelManager>(); },
        [](FortuneWheelManager& w) { w.TurnWheelButtonClick(); });
    look::place(object, {0, -460}, {400, 100});
    GameObject& face = look::place(sceneNode(world, &object, "Face"), {0, 0}, {400, 100});
    labels.faces.emplace_back(Ref<Button>(object.GetComponent<Button>()), Ref<Image>(&look::paint(face, "button", color)));
    look::caption(world, object, text, 34);
    return object;
  };
  // The cost is read from the manager once, here; the caption does not follow a later change of
  // TurnCost.
  GameObject& paid = spinButton("PaidTurnButton", "SPIN  ·  " + std::to_string(wheel.TurnCost), look::kPrimary);
  GameObject& free = spinButton("FreeTurnButton", "FREE SPIN", look::kGo);
  free.SetActive(false);
  const ObjectHandle screenHandle = screen.handle();
  look::button(world, &screen, "CloseWheelButton", "BACK", {0, -570}, {260, 70}, look::kMuted, [screenHandle, home] {
    auto* w = home->findComponent<FortuneWheelManager>();
    if (w && w->isSpinning()) return;  // the prize lands before the screen goes
    if (GameObject* s = screenHandle.get()) s->SetActive(false);
  });

  wheel.Circle = circle.handle();
  wheel.CurrentCoinsText = Ref<Text>(coins.GetComponent<Text>());
  wheel.DeltaCoinsText = Ref<Text>(delta.GetComponent<Text>());
  wheel.NextTurnTimerWrapper = timer.handle();
  wheel.NextFreeTurnTimerText = Ref<Text>(countdown.GetComponent<Text>());
  wheel.FreeTurnIndicator = freeReady.handle();
  wheel.TimeToFreeTurnIndicator = waitLabel.handle();
  wheel.PaidTurnButton = Ref<Button>(paid.GetComponent<Button>());
  wheel.FreeTurnButton = Ref<Button>(free.GetComponent<Button>());
  wheel.TimerMaxHours = 4;
  wheel.TimerMaxSeconds = 0;

  GameObject& open = look::button(world, &menuCanvas, "WheelButton", {}, {-140, -470}, {260, 80}, look::kGold, [screenHandle] {
    if (GameObject* s = screenHandle.get()) s->SetActive(true);
  });
  look::caption(world, open, "WHEEL", 30, look::kInk);  // dark on gold reads better
}

}  // namespace quorvana
