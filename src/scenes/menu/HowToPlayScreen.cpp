// The HOW TO PLAY screen: each rule variant in a few lines beside a small picture of what makes
// it what it is, drawn from the game's own shapes (cells, tokens, a dice, an arrow, a padlock).
#include "scenes/menu/HowToPlayScreen.h"

#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "state/Enums.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

// The source of one tab and its page. `mode` selects the picture and the page opened first, `name`
// is both the tab's caption and the ending of object names such as "RulesClassic" and
// "RulesPageClassic", so renaming a variant renames its objects as well.
struct VariantRules {
  MyGameMode mode;
  const char* name;
  const char* rules;
};

// In the order of the configuration screen's toggles.
constexpr std::array<VariantRules, 4> kVariants{{
    {MyGameMode::Classic, "Classic",
     "Roll a 6 to bring a pawn out of your yard. A 6, a capture or a pawn reaching home gives another roll; a third 6 "
     "in a row loses the turn. Land on a pawn to send it home (never on a star). Home takes the exact count: the first "
     "with all four pawns home wins."},
    {MyGameMode::Quick, "Quick",
     "As Classic, but one pawn home ends your game: the first to bring a single pawn home wins. Your home column opens "
     "only after you have captured a pawn."},
    {MyGameMode::Master, "Master",
     "Two of your pawns on one cell form a joint: nobody passes it, and it moves as one on even rolls (by half). Your "
     "home column stays locked until you capture a pawn; a capture on a joint takes both."},
    {MyGameMode::Arrow, "Arrow",
     "As Classic, with four arrow cells on the ring: a pawn that lands on one gets a bonus move of 1 to 5, rolled at "
     "once, instead of an extra roll."},
}};

constexpr Color kCell{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGreen{0.16f, 0.66f, 0.27f, 1.0f};
constexpr Color kRed{0.9f, 0.22f, 0.2f, 1.0f};
constexpr Color kBlue{0.16f, 0.45f, 0.88f, 1.0f};

// One painted node, placed relative to `parent`. It is taken out of raycasts, so the drawing does
// not catch taps.
GameObject& shape(World& world, GameObject& parent, const std::string& name, const std::string& sprite, Vec2 at, Vec2 size,
                  Color color) {
  GameObject& object = look::place(sceneNode(world, &parent, name), at, size);
  look::paint(object, sprite, color).raycastTarget = false;
  return object;
}

// A token of `corner`'s mark in `color` (a pair when `joint`).
void token(World& world, GameObject& parent, Vec2 at, int corner, Color color, bool joint = false) {
  // The top is a child at {0, 0} of the same size, so it covers the base and moves with it. Corner
  // 2 uses "pawn-top-2"; a joint of corner 0 uses "pawn-top-double-0" on a "cell" base.
  GameObject& base = shape(world, parent, "Pawn", joint ? "cell" : "pawn", at, {56, 56}, color);
  shape(world, base, "Top", std::string(joint ? "pawn-top-double-" : "pawn-top-") + std::to_string(corner), {0, 0}, {56, 56}, color);
}

// A row of five ring cells, the picture's ground; their centres.
std::vector<Vec2> cells(World& world, GameObject& picture, float y) {
  std::vector<Vec2> at;
  for (int i = 0; i < 5; ++i) {
    // The centres lie at x -200, -100, 0, 100 and 200. Cells 92 wide leave gaps of 8, and the row
    // ends at 246 on either side, inside the 580 wide picture.
    const Vec2 p{-200.0f + 100.0f * static_cast<float>(i), y};
    shape(world, picture, "Cell" + std::to_string(i), "field", p, {92, 92}, kCell);
    at.push_back(p);
  }
  return at;
}

void caption(World& world, GameObject& picture, const std::string& text, Vec2 at) {
  look::label(world, &picture, "Caption", text, at, {460, 40}, 22, look::kMuted, true);
}

void dice(World& world, GameObject& picture, Vec2 at, int value) {
  GameObject& face = shape(world, picture, "Dice", "dice", at, {70, 70}, kCell);
  look::label(world, &face, "Value", std::to_string(value), {0, 0}, {70, 70}, 36, look::kInk, true);
}

void drawPicture(World& world, GameObject& picture, MyGameMode mode) {
  // Each variant places its tokens by these centres, so indexes 0 to 4 are valid below and a moved
  // row takes the tokens along. Positions written as plain numbers, such as the arrows', do not
  // follow.
  const std::vector<Vec2> at = cells(world, picture, -20);
  switch (mode) {
    case MyGameMode::Classic:
      // The pieces of this picture have to agree: the dice shows 3, green stands on cell 0 and red
      // on cell 3, and the arrow is centred at x -50, halfway between -200 and 100. The caption
      // names the same count.
      dice(world, picture, {-200, 90}, 3);
      token(world, picture, at[0], 0, kGreen);
      token(world, picture, at[3], 1, kRed);
      shape(world, picture, "Move", "board-arrow", {-50, 60}, {150, 40}, kGreen);
      caption(world, picture, "3 steps: the red pawn goes home", {0, -100});
      break;
    case MyGameMode::Quick:
      token(world, picture, at[1], 0, kGreen);
      shape(world, picture, "Home", "crown", at[4] + Vec2{0, 0}, {70, 50}, {0.98f, 0.76f, 0.15f, 1.0f});
      shape(world, picture, "Move", "board-arrow", {150, 60}, {200, 40}, kGreen);
      caption(world, picture, "One pawn home wins", {0, -100});
      break;
    case MyGameMode::Master:
      token(world, picture, at[2], 0, kGreen, true);
      token(world, picture, at[0], 2, kBlue);
      // The arrow spans x -150 to -50 and so stops short of the joint, whose token begins at -28:
      // it shows a move that cannot pass.
      shape(world, picture, "Blocked", "board-arrow", {-100, 60}, {100, 36}, kBlue);
      shape(world, picture, "Lock", "home-lock", at[4], {70, 70}, kCell);
      caption(world, picture, "A joint blocks; home is locked", {0, -100});
      break;
    case MyGameMode::Arrow:
      shape(world, picture, "ArrowCell", "board-arrow", at[2], {80, 60}, kBlue);
      // Raised by 46 so that the arrow under it stays visible: the token's lower edge is 18 above
      // the cell's centre, and the arrow reaches from 30 below to 30 above it.
      token(world, picture, at[2] + Vec2{0, 46}, 0, kGreen);
      dice(world, picture, {150, 90}, 4);
      caption(world, picture, "An arrow cell: a bonus move of 1-5", {0, -100});
      break;
  }
}

// The page of one variant at a time, chosen by its tab (the configuration screen opens it on
// the variant it shows).
class HowToPlayPages : public Cloneable<HowToPlayPages> {
 public:
  // Both lists run parallel to kVariants: entry i of each belongs to variant i, and select() takes
  // that same index.
  std::vector<ObjectHandle> pages;
  std::vector<Ref<Image>> tabs;
  // Goes through all pages, not just the old and the new one, so it needs no record of the current
  // page. For an index from 0 to 3 one page remains shown; any other index would hide them all.
  // Pages or tabs that no longer exist are skipped.
  void select(int index) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const bool chosen = static_cast<int>(i) == index;
      if (GameObject* page = pages[i].get()) page->SetActive(chosen);
      if (Image* tab = i < tabs.size() ? tabs[i].get() : nullptr) tab->color = chosen ? look::kPrimary : look::kMuted;
    }
  }
  void OnEnable() override {
    // The mode is read each time the screen is enabled, so reopening it replaces the tab chosen
    // last time. A mode without an entry in kVariants leaves the pages as they were, and a call
    // before the pages are filled in loops over nothing.
    const MyGameMode mode = GameManager::Instance(world()).mode;
    for (std::size_t i = 0; i < kVariants.size(); ++i)
      if (kVariants[i].mode == mode) select(static_cast<int>(i));
  }
};

}  // namespace

GameObject& buildHowToPlayScreen(World& world, GameObject& screenRoot) {
  // overlay() sets this pointer. The contents go into the window, while the returned screen is the
  // outer object that is shown and hidden.
  GameObject* window = nullptr;
  GameObject& screen = look::overlay(world, &screenRoot, "HowToPlayScreen", {660, 1080}, window);
  auto& pages = screen.AddComponent<HowToPlayPages>();
  look::label(world, window, "Title", "How to play", {0, 470}, {600, 70}, 44, look::kInk, true);
  GameObject& tabRow = look::place(sceneNode(world, window, "Tabs"), {0, 380}, {620, 80});
  for (std::size_t i = 0; i < kVariants.size(); ++i) {
    // The tab's callback keeps a Ref and its own copy of the index, since `i` has moved on and is
    // gone by the time of a tap.
    Ref<HowToPlayPages> self(&pages);
    const int index = static_cast<int>(i);
    // Four tabs at x -232.5, -77.5, 77.5 and 232.5, each 145 wide: gaps of 10, and outer edges at
    // 305 on either side within the 620 wide row. A fifth variant would not fit without new
    // numbers.
    GameObject& tab = look::button(world, &tabRow, std::string("Rules") + kVariants[i].name, kVariants[i].name,
                                   {-232.5f + 155.0f * static_cast<float>(i), 0}, {145, 70}, look::kMuted, [self, index] {
                                     if (HowToPlayPages* p = self.get()) p->select(index);
                                   });
    pages.tabs.emplace_back(tab.GetComponent<Image>());
    // The pages all lie on the same rectangle, so just the first is made active; select() swaps
    // them later.
    GameObject& page = look::place(sceneNode(world, window, std::string("RulesPage") + kVariants[i].name, i == 0), {0, 0}, {660, 1080});
    GameObject& picture = look::place(sceneNode(world, &page, "Picture"), {0, 170}, {580, 260});
    look::paint(picture, "panel", {0.9f, 0.93f, 0.97f, 1.0f}).raycastTarget = false;
    drawPicture(world, picture, kVariants[i].mode);
    // The text spans y 15 down to -315, below the picture, which ends at 40, and above the BACK
    // button, which starts at -420.
    GameObject& text = look::label(world, &page, "Rules", kVariants[i].rules, {0, -150}, {580, 330}, 26, look::kInk);
    text.GetComponent<Text>()->align = TextAlign::Left;
    pages.pages.push_back(page.handle());
  }
  // Has to follow the loop, as it works on the filled lists. Page 0 is already active, but the
  // tabs were all made muted, and this colours the first.
  pages.select(0);
  const ObjectHandle handle = screen.handle();
  // BACK hides the screen without destroying it, so the same object can be enabled again, and
  // OnEnable() then picks the page anew.
  look::button(world, window, "CloseRulesButton", "BACK", {0, -460}, {300, 80}, look::kMuted, [handle] {
    if (GameObject* s = handle.get()) s->SetActive(false);
  });
  return screen;
}

}  // namespace quorvana
