// The keyboard's way through a screen: Tab walks the buttons a tap could reach in reading
// order, the arrows move to the nearest one that way, Enter presses it, Escape presses the way
// back; a dialog drawn over the screen keeps the focus to itself; a text field takes the typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace quorvana {
namespace {

struct Screen {
  World world;
  std::vector<std::string> pressed;
  Screen() { WorldScope scope(world); }
  GameObject& button(GameObject* parent, const std::string& name, Vec2 at, Vec2 size = {200, 80}) {
    WorldScope scope(world);
    GameObject& object = world.createObject(name, parent);
    object.anchoredPosition = at;
    object.size = size;
    object.AddComponent<Image>();
    object.AddComponent<Button>().addListener([this, name] { pressed.push_back(name); });
    return object;
  }
  std::string focused() {
    Button* b = focusedButton(world);
    return b ? b->gameObject().name() : std::string("-");
  }
  void press(Key key) {
    WorldScope scope(world);
    pressKey(world, key);
  }
};

TEST(Focus, TabWalksTheButtonsInReadingOrderAndEnterPressesTheFocusedOne) {
  Screen s;
  s.button(nullptr, "Bottom", {0, -300});
  s.button(nullptr, "TopRight", {150, 300});
  s.button(nullptr, "TopLeft", {-150, 300});
  EXPECT_EQ(s.focused(), "-");
  s.press(Key::Enter);  // nothing has the focus yet: Enter does nothing
  EXPECT_TRUE(s.pressed.empty());
  const char* order[] = {"TopLeft", "TopRight", "Bottom", "TopLeft"};
  for (const char* name : order) {
    s.press(Key::Tab);
    EXPECT_EQ(s.focused(), name);
  }
  s.press(Key::BackTab);
  EXPECT_EQ(s.focused(), "Bottom");
  s.press(Key::Up);  // the nearest one upwards, a sideways step counting twice
  EXPECT_TRUE(s.focused() == "TopLeft" || s.focused() == "TopRight");
  s.press(Key::Right);
  EXPECT_EQ(s.focused(), "TopRight");
  s.press(Key::Enter);
  EXPECT_EQ(s.pressed, std::vector<std::string>{"TopRight"});
}

TEST(Focus, ADialogOverTheScreenKeepsTheFocusAndEscapePressesItsWayBack) {
  Screen s;
  s.button(nullptr, "Under", {0, 0});
  GameObject& layer = s.world.createObject("Dialog");
  layer.size = {720, 1280};
  layer.AddComponent<Image>();  // a dimmed layer over everything takes the taps
  s.button(&layer, "OkButton", {-120, -100});
  s.button(&layer, "CloseButton", {120, -100});
  for (int i = 0; i < 3; ++i) {
    s.press(Key::Tab);
    EXPECT_NE(s.focused(), "Under") << "covered by the dialog";
  }
  s.pressed.clear();
  s.press(Key::Escape);
  EXPECT_EQ(s.pressed, std::vector<std::string>{"CloseButton"});
  layer.SetActive(false);
  s.press(Key::Tab);
  EXPECT_EQ(s.focused(), "Under");
}

TEST(Focus, AFocusedTextFieldTakesTheTyping) {
  Screen s;
  GameObject& field = s.button(nullptr, "NameField", {0, 200}, {400, 70});
  field.AddComponent<Text>();
  field.AddComponent<TextField>();
  s.button(nullptr, "SaveButton", {0, 0});
  s.press(Key::Tab);
  ASSERT_EQ(s.focused(), "NameField");
  EXPECT_EQ(focusedField(s.world), field.GetComponent<TextField>());
  {
    WorldScope scope(s.world);
    postText(s.world, "Robin");
    s.world.frame(0.01);
  }
  EXPECT_EQ(field.GetComponent<Text>()->text, "Robin");
  s.press(Key::Tab);
  s.press(Key::Enter);
  EXPECT_EQ(s.pressed.back(), "SaveButton");
}

}  // namespace
}  // namespace quorvana
