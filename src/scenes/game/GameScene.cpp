/*
 * Builds the whole match screen in code and wires it into one GameGUIController, which ends up
 * holding the handles and component pointers it needs to run the match. buildGameScene is the
 * entry: it makes the controller, then the board, the four player frames, the buttons and sounds,
 * the windows and last the keyboard's markers. The order matters twice: later siblings are drawn
 * over earlier ones, and later steps read controller lists that earlier steps filled. Those lists
 * are filled corner by corner, so one index means the same corner in each. Button callbacks do not
 * keep the controller but find it by name at the tap.
 */
#include "scenes/game/GameScene.h"

#include <string>

#include "match/ChatWindowController.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/SeatAwayMark.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/game/DiceCountsWindow.h"
#include "scenes/game/FriendRequestWindows.h"
#include "scenes/game/KeyboardPlay.h"
#include "scenes/game/SmallMenuWindow.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SharedPictures.h"
#include "state/SharedComponents.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// Also used to index the board's own per-corner arrays, which are sized by board::kCorners, so it
// must not grow beyond that constant.
constexpr int kCorners = 4;
// The finish window has one line per finishing place; the lines for places 1 and 2 also carry a
// prize.
constexpr int kResultRows = 4;

// Avatar frames sit outside the board's corners: 0 bottom-left, 1 top-left, 2 top-right,
// 3 bottom-right, as the board's corners, beside (not over) the corner's dice.
constexpr std::array<Vec2, kCorners> kFramePlaces{{{-140, -440}, {-140, 440}, {140, 440}, {140, -440}}};

// The new object becomes the last child of its parent, so the order of calls decides what covers
// what unless a caller moves the sibling afterwards.
GameObject& node(World& world, GameObject* parent, const std::string& name, Vec2 at = {}, Vec2 size = {100, 100}) {
  GameObject& object = world.createObject(name, parent);
  object.anchoredPosition = at;
  object.size = size;
  return object;
}

Image& picture(GameObject& object, const std::string& sprite, Color color = {}) {
  auto& image = object.AddComponent<Image>();
  image.sprite.name = sprite;
  image.color = color;
  return image;
}

// Returns the Text and not its object, so a caller can bind it straight to a controller field. The
// box is fixed at 200 x 40 whatever the font size; callers with longer or larger text widen it
// through gameObject().size.
Text& label(World& world, GameObject* parent, const std::string& name, const std::string& text, Vec2 at = {},
            int fontSize = 24) {
  GameObject& object = node(world, parent, name, at, {200, 40});
  auto& t = object.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  return t;
}

AudioSource& sound(GameObject& object, const std::string& clip, float frequency, double seconds) {
  auto& source = object.AddComponent<AudioSource>();
  // The clip is filled with its length before its frequency, the reverse of this helper's
  // parameters: sound(ring, "timer-tick", 1200.0f, 5.0) gives a clip of 5 seconds at frequency
  // 1200.
  source.clip = AudioClip{clip, seconds, frequency};
  return source;
}

Button& button(GameObject& object, std::function<void()> onTap) {
  auto& b = object.AddComponent<Button>();
  b.addListener(std::move(onTap));
  return b;
}

// Calls `fn` on the scene's match controller when the button is tapped.
std::function<void()> onController(World& world, std::function<void(GameGUIController&)> fn) {
  // The world is kept by address, so the returned function must not outlive it. The controller is
  // searched for on every call, which lets a button exist before or after it; when none is found
  // the tap does nothing.
  World* home = &world;
  return [home, fn] {
    if (GameGUIController* gui = findMatchController(*home)) fn(*gui);
  };
}

// Makes three siblings under the root for one corner: the avatar frame, the timer ring and the
// chat bubble. The controller's lists are appended to while `out` is written by index, so this
// must run once per corner, in the order 0 to 3, for both to agree on which corner an entry
// belongs to.
void buildFrame(World& world, GameObject& root, GameGUIController& gui, GameSceneObjects& out, int corner) {
  const std::size_t k = static_cast<std::size_t>(corner);
  const Vec2 at = kFramePlaces[k];
  GameObject& frame = node(world, &root, "Player " + std::to_string(corner), at, {120, 150});
  picture(frame, "avatar-frame");
  auto& avatar = frame.AddComponent<PlayerAvatarController>();
  avatar.MainObject = frame.handle();
  avatar.Name = &label(world, &frame, "Name", "", {0, -60}, 20);
  GameObject& face = node(world, &frame, "Avatar", {0, 10}, {90, 90});
  avatar.Avatar = &picture(face, "avatar-0");
  GameObject& left = node(world, &frame, "LeftRoom", {0, 10}, {90, 90});
  picture(left, "left-room");
  left.SetActive(false);
  avatar.leftRoomObject = left.handle();
  GameObject& crown = node(world, &frame, "Crown", {0, 70}, {60, 40});
  picture(crown, "crown");
  crown.SetActive(false);
  avatar.Crown = crown.handle();
  GameObject& badge = node(world, &frame, "Position", {45, 55}, {40, 40});
  avatar.Position = &picture(badge, "place-1");
  badge.SetActive(false);
  // The sprite for place p lands at index p - 1: "place-1" is entry 0 and "place-4" entry 3.
  for (int place = 1; place <= 4; ++place) avatar.PositionSprites.push_back(Picture{"place-" + std::to_string(place)});
  avatar.PlayerLeftRoomAudio = &sound(frame, "player-left", 196.0f, 0.4);
  Text* markText = nullptr;
  // computerMark returns the mark's object and hands back its text through the last argument, so
  // CpuMarkText can only be set after this call.
  avatar.CpuMark = look::computerMark(world, &frame, {0, -86}, {124, 26}, markText).handle();
  avatar.CpuMarkText = markText;
  // Where the CPU mark goes, the countdown of a dropped player's seat; AUTO at the top.
  auto& away = frame.AddComponent<SeatAwayMark>();
  GameObject& countdown = look::place(world.createObject("Reconnecting", &frame), {0, -86}, {210, 28});
  look::paint(countdown, "button", {0.55f, 0.33f, 0.05f, 1.0f});
  away.countdown = &look::write(look::place(world.createObject("Label", &countdown), {0, 0}, {210, 28}), "", 17, look::kWhite, true);
  countdown.SetActive(false);
  away.countdownMark = countdown.handle();
  GameObject& autoBadge = look::place(world.createObject("AutoMark", &frame), {-38, 64}, {70, 26});
  look::paint(autoBadge, "button", {0.8f, 0.1f, 0.25f, 1.0f});
  look::write(look::place(world.createObject("Label", &autoBadge), {0, 0}, {70, 26}), "AUTO", 17, look::kWhite, true);
  autoBadge.SetActive(false);
  away.autoBadge = autoBadge.handle();
  avatar.AwayMark = &away;
  // The button gets no listener here; the controller receives it in its list, at the corner's
  // index.
  gui.PlayersAvatarsButton.push_back(&frame.AddComponent<Button>());
  gui.Players.push_back(frame.handle());
  out.frames[k] = frame.handle();

  GameObject& ring = node(world, &root, "Timer " + std::to_string(corner), at, {140, 170});
  ring.setSiblingIndex(frame.siblingIndex());  // drawn behind the frame, so the name stays readable
  auto& ringImage = picture(ring, "timer-ring", {0.2f, 0.8f, 0.2f, 1.0f});
  ringImage.fillMethod = FillMethod::Radial;
  auto& timer = ring.AddComponent<UpdatePlayerTimer>();
  timer.myTimer = corner == 0;  // the local player's ring, the only one that acts
  timer.GUIController = gui.gameObject().handle();
  timer.audioSources.emplace_back(&sound(ring, "timer-tick", 1200.0f, 5.0));
  ring.SetActive(false);
  gui.PlayersTimers.push_back(ring.handle());
  out.rings[k] = ring.handle();

  // The bubble sits 110 above the frame's centre: corner 0's frame at (-140, -440) puts it at
  // (-140, -330), corner 1's at (-140, 440) puts it at (-140, 550). It is a child of the root, not
  // of the frame, so that it can later be raised above the other objects on its own.
  GameObject& bubble = node(world, &root, "ChatBubble " + std::to_string(corner), {at.x, at.y + 110}, {200, 70});
  picture(bubble, "chat-bubble");
  GameObject& bubbleText = label(world, &bubble, "BubbleText", "", {}, 20).gameObject();
  GameObject& bubbleImage = node(world, &bubble, "BubbleImage", {}, {50, 50});
  picture(bubbleImage, "emoji-0");
  // Text and emoji share the same spot in the bubble; with the image off, a bubble starts out as a
  // text bubble.
  bubbleImage.SetActive(false);
  bubble.AddComponent<Animator>();  // "MessageBubbleAnimation" is added by the scene builder
  bubble.SetActive(false);
  gui.PlayersChatBubbles.push_back(bubble.handle());
  gui.PlayersChatBubblesText.push_back(bubbleText.handle());
  gui.PlayersChatBubblesImage.push_back(bubbleImage.handle());
  out.bubbles[k] = bubble.handle();
}

// The results controller lives on the holder, which stays active, and only the inner Window is
// hidden. The controller receives the holder, while `out` gets the inner window, the object whose
// active state tells whether the results are showing.
void buildFinishWindow(World& world, GameObject& root, GameGUIController& gui, GameSceneObjects& out) {
  GameObject& holder = node(world, &root, "GameFinishWindow", {}, {720, 1280});
  auto& results = holder.AddComponent<GameFinishWindowController>();
  GameObject& window = node(world, &holder, "Window", {}, {620, 900});
  picture(window, "window");
  Text& title = label(world, &window, "Title", "Results", {0, 385}, 46);
  title.bold = true;
  title.gameObject().size = {580, 70};
  results.title = &title;
  // Under the title, a line about the match: a refereed match's dice check.
  Text& dice = label(world, &window, "DiceLine", "", {0, 315}, 24);
  dice.gameObject().size = {580, 40};
  dice.gameObject().SetActive(false);
  results.diceLine = &dice;
  for (int row = 0; row < kResultRows; ++row) {
    // Rows are 125 apart and 112 high, leaving a gap of 13: their centres are at 220, 95, -30 and
    // -155. The last one ends at -211, just above the rematch button, whose top edge is at -225,
    // so a fifth row would need a new layout.
    GameObject& line = node(world, &window, "Row " + std::to_string(row), {0, 220.0f - 125.0f * static_cast<float>(row)}, {580, 112});
    GameObject& background = node(world, &line, "Background", {}, {580, 112});
    picture(background, "row-highlight", {1.0f, 0.9f, 0.4f, 1.0f});
    background.SetActive(false);
    GameObject& mark = node(world, &line, "Place", {-245, 0}, {64, 64});
    picture(mark, "place-" + std::to_string(row + 1));
    results.placeIndicators.push_back(mark.handle());
    Text& number = label(world, &mark, "Number", std::to_string(row + 1), {}, 30);
    number.bold = true;
    number.gameObject().size = {64, 64};
    results.placeTexts.emplace_back(&number);
    GameObject& face = node(world, &line, "Avatar", {-155, 0}, {84, 84});
    // From here each row appends one entry to every list of the results that covers all places, so
    // index `row` picks matching line, highlight, avatar, name and computer mark. Skipping one of
    // them for some row would shift the later entries.
    results.AvatarsMain.push_back(line.handle());
    results.Backgrounds.push_back(background.handle());
    results.AvatarsImage.push_back(&picture(face, "avatar-0"));
    Text& name = label(world, &line, "Name", "", {10, 14}, 24);
    name.bold = true;
    name.align = TextAlign::Left;
    name.gameObject().size = {210, 40};
    results.Names.push_back(&name);
    Text* cpuText = nullptr;
    results.CpuMarks.push_back(look::computerMark(world, &line, {10, -24}, {140, 30}, cpuText).handle());
    results.CpuMarkTexts.emplace_back(cpuText);
    // PrizeMainObjects and prizeText therefore hold two entries, not four, and may only be indexed
    // with rows 0 and 1.
    if (row < 2) {
      GameObject& prize = node(world, &line, "Prize", {205, 0}, {150, 60});
      picture(prize, "field", {1.0f, 0.97f, 0.85f, 1.0f});
      GameObject& coin = node(world, &prize, "Coin", {-48, 0}, {36, 36});
      picture(coin, "coin-dot", {0.98f, 0.76f, 0.15f, 1.0f});
      Text& amount = label(world, &prize, "Amount", "0", {18, 0}, 26);
      amount.bold = true;
      amount.gameObject().size = {100, 50};
      results.PrizeMainObjects.push_back(prize.handle());
      results.prizeText.push_back(&amount);
    }
  }
  // The same people again, in this room at the same stake, once all of them ask.
  GameObject& rematch = node(world, &window, "RematchButton", {0, -255}, {300, 60});
  picture(rematch, "button", {0.95f, 0.55f, 0.12f, 1.0f});
  Text& rematchLabel = label(world, &rematch, "Label", "REMATCH", {}, 26);
  rematchLabel.color = {1, 1, 1, 1};
  rematchLabel.bold = true;
  button(rematch, onController(world, [](GameGUIController& g) { g.Rematch(); }));
  rematch.SetActive(false);
  results.rematchButton = rematch.handle();
  results.rematchLabel = &rematchLabel;
  Text& rematchStatus = label(world, &window, "RematchStatus", "", {0, -301}, 20);
  rematchStatus.gameObject().size = {580, 30};
  rematchStatus.gameObject().SetActive(false);
  results.rematchStatus = &rematchStatus;
  GameObject& again = node(world, &window, "PlayAgainButton", {-150, -370}, {260, 84});
  picture(again, "button", {0.12f, 0.62f, 0.32f, 1.0f});
  label(world, &again, "Label", "PLAY AGAIN", {}, 28).color = {1, 1, 1, 1};
  button(again, onController(world, [](GameGUIController& g) { g.PlayAgain(); }));
  GameObject& leave = node(world, &window, "LeaveButton", {150, -370}, {260, 84});
  picture(leave, "button", {0.38f, 0.42f, 0.5f, 1.0f});
  label(world, &leave, "Label", "LEAVE", {}, 28).color = {1, 1, 1, 1};
  // Passes true, where the table's LEAVE button and the leave dialog pass false, so the controller
  // can tell a leave from the results apart from one during play.
  button(leave, onController(world, [](GameGUIController& g) { g.LeaveGame(true); }));
  window.SetActive(false);
  results.Window = window.handle();
  gui.GameFinishWindow = holder.handle();
  out.finishWindow = window.handle();
  out.finishLeaveButton = leave.handle();
}

// Same split as the finish window: the controller component stays on an active holder and the
// visible Window inside it starts hidden.
void buildInfoWindow(World& world, GameObject& root, GameGUIController& gui, GameSceneObjects& out) {
  GameObject& holder = node(world, &root, "PlayerInfoWindow", {}, {720, 1280});
  auto& info = holder.AddComponent<PlayerInfoController>();
  GameObject& window = node(world, &holder, "Window", {}, {600, 700});
  picture(window, "window");
  GameObject& face = node(world, &window, "Avatar", {0, 250}, {120, 120});
  info.avatar = &picture(face, "avatar-default");
  info.playername = &label(world, &window, "Name", "", {0, 160});
  const char* rows[] = {"TotalEarnings", "CurrentMoney", "GamesWon", "WinRate", "TwoPlayerWins", "FourPlayerWins", "GamesPlayed"};
  // The two arrays are matched by position: rows[i] names the caption and value objects, and
  // fields[i] is the member that will point at the value. A new statistic has to go into the same
  // place in both, and the loop's count of 7 has to follow.
  Ref<Text>* fields[] = {&info.TotalEarningsValue, &info.CurrentMoneyValue, &info.GamesWonValue, &info.WinRateValue,
                         &info.TwoPlayerWinsValue, &info.FourPlayerWinsValue, &info.GamesPlayedValue};
  for (std::size_t i = 0; i < 7; ++i) {
    // The captions run from y = 100 down to -200 in steps of 50, which leaves room for the buttons
    // at -300.
    const float y = 100.0f - 50.0f * static_cast<float>(i);
    Text& caption = label(world, &window, std::string(rows[i]) + "Text", rows[i], {-120, y});
    // Row 5 is "FourPlayerWins", the one row whose caption the controller keeps as well as its
    // value. The index must move along if the rows are reordered.
    if (i == 5) info.FourPlayerWinsText = &caption;
    *fields[i] = &label(world, &window, std::string(rows[i]) + "Value", "0", {150, y});
  }
  GameObject& addFriend = node(world, &window, "AddFriendButton", {-120, -300}, {220, 60});
  picture(addFriend, "button", {0.12f, 0.62f, 0.32f, 1.0f});
  label(world, &addFriend, "Label", "ADD FRIEND", {}, 22).color = {1, 1, 1, 1};
  info.addFriendButton = &button(addFriend, onController(world, [](GameGUIController& g) { g.AddFriendButtonClick(); }));
  GameObject& edit = node(world, &window, "EditProfileButton", {120, -300}, {220, 60});
  info.editProfileButton = &edit.AddComponent<Button>();
  GameObject& close = node(world, &window, "CloseButton", {250, 300}, {70, 70});
  picture(close, "button", {0.38f, 0.42f, 0.5f, 1.0f});
  Text& cross = label(world, &close, "Label", "\u2715", {}, 34);
  cross.color = {1, 1, 1, 1};
  cross.gameObject().size = {70, 70};
  // The callback holds a handle and not a reference, because it runs long after this function and
  // must cope with the window having been destroyed. It hides the inner window alone, leaving the
  // holder and its controller active.
  ObjectHandle windowHandle = window.handle();
  button(close, [windowHandle] {
    if (GameObject* w = windowHandle.get()) w->SetActive(false);
  });
  window.SetActive(false);
  info.window = window.handle();
  gui.PlayerInfoWindow = holder.handle();
  out.infoWindow = window.handle();
}

// A small arrow button that scrolls a chat list.
Button& scrollButton(World& world, GameObject& parent, const std::string& name, const std::string& arrow, Vec2 at, Vec2 size) {
  // Returned without a listener: chatList passes the button to GridScrollButtons as the list's
  // `back` or `on` button.
  GameObject& object = node(world, &parent, name, at, size);
  picture(object, "button", {0.86f, 0.9f, 0.96f, 1.0f});
  label(world, &object, "Label", arrow, {}, 26).gameObject().size = size;
  return object.AddComponent<Button>();
}

// A list of chat buttons laid out in lines, with two buttons that scroll it when it overflows.
GridLayout& chatList(GameObject& container, GridLayout::Axis axis, int lineLength, int visibleLines, Vec2 cell,
                     Button& back, Button& on, int step) {
  // lineLength is the number of cells in a line and visibleLines the number of lines in view;
  // `step` is how far one tap scrolls. The spacing of 12 and 8 is repeated in the container sizes
  // worked out in buildChat, so change both together or the cells will no longer fill the
  // container exactly.
  auto& grid = container.AddComponent<GridLayout>();
  grid.axis = axis;
  grid.lineLength = lineLength;
  grid.visibleLines = visibleLines;
  grid.cellSize = cell;
  grid.spacing = {12, 8};
  auto& scroll = container.AddComponent<GridScrollButtons>();
  scroll.layout = &grid;
  scroll.back = &back;
  scroll.on = &on;
  scroll.step = step;
  return grid;
}

void buildChat(World& world, GameObject& root, GameGUIController& gui, GameSceneObjects& out) {
  constexpr int kPhraseColumns = 3, kPhraseRows = 5, kEmojiShown = 7;
  // The phrase container comes to 3 * 192 + 2 * 12 = 600 by 5 * 58 + 4 * 8 = 322. The emoji row is
  // 7 * 64 + 6 * 12 = 520 wide, so it reaches from -260 to 260 and just fits between its scroll
  // buttons, whose inner edges are at -266 and 266.
  const Vec2 phraseCell{192, 58}, emojiCell{64, 64};
  GameObject& holder = node(world, &root, "ChatWindowController", {}, {720, 1280});
  auto& chat = holder.AddComponent<ChatWindowController>();
  GameObject& window = node(world, &holder, "ChatWindow", {0, 20}, {660, 720});
  picture(window, "window");
  Text& title = label(world, &window, "Title", "Say something", {0, 320}, 30);
  title.bold = true;
  title.gameObject().size = {600, 50};
  // Phrases in a grid of three columns, five rows in view.
  GameObject& grid = node(world, &window, "Phrases", {0, 120},
                          {kPhraseColumns * phraseCell.x + (kPhraseColumns - 1) * 12.0f, kPhraseRows * phraseCell.y + (kPhraseRows - 1) * 8.0f});
  Button& up = scrollButton(world, window, "PhrasesUp", "\u25B2", {-70, -80}, {110, 48});
  Button& down = scrollButton(world, window, "PhrasesDown", "\u25BC", {70, -80}, {110, 48});
  // A tap moves the phrases by a single line, so four of the five rows in view stay visible.
  chatList(grid, GridLayout::Axis::Vertical, kPhraseColumns, kPhraseRows, phraseCell, up, down, 1);
  // Emoji in one row, scrolled a page at a time.
  GameObject& emoji = node(world, &window, "Emoji", {0, -200}, {kEmojiShown * emojiCell.x + (kEmojiShown - 1) * 12.0f, emojiCell.y});
  Button& left = scrollButton(world, window, "EmojiBack", "\u25C0", {-290, -200}, {48, 64});
  Button& right = scrollButton(world, window, "EmojiOn", "\u25B6", {290, -200}, {48, 64});
  // With one cell to a line, each emoji is its own line, so a step of kEmojiShown replaces all
  // seven in view.
  chatList(emoji, GridLayout::Axis::Horizontal, 1, kEmojiShown, emojiCell, left, right, kEmojiShown);
  Text& hint = label(world, &window, "Hint", "Everyone at the table sees it.", {0, -300}, 20);
  hint.color = {0.38f, 0.42f, 0.5f, 1.0f};
  hint.gameObject().size = {600, 40};

  // The two button templates are children of the holder and not of the grids, so they are not
  // entries of either list. They stay inactive and carry no listener; the chat controller gets
  // their handles as prefabs.
  GameObject& phrasePrefab = node(world, &holder, "ChatMessageButton", {}, phraseCell);
  picture(phrasePrefab, "button", {0.86f, 0.9f, 0.96f, 1.0f});
  label(world, &phrasePrefab, "Label", "", {}, 20).gameObject().size = {phraseCell.x - 8, phraseCell.y};
  phrasePrefab.AddComponent<Button>();
  phrasePrefab.SetActive(false);
  GameObject& emojiPrefab = node(world, &holder, "ChatEmojiButton", {}, emojiCell);
  picture(emojiPrefab, "emoji-0");
  emojiPrefab.AddComponent<Button>();
  emojiPrefab.SetActive(false);
  window.SetActive(false);

  GameObject& chatButton = node(world, &root, "ChatButton", {280, -600}, {140, 60});
  picture(chatButton, "button");
  Text& chatLabel = label(world, &chatButton, "Label", "CHAT");
  button(chatButton, onController(world, [](GameGUIController& g) { g.ShowHideChatWindow(); }));

  chat.gridView = grid.handle();
  chat.horizontalEmojiView = emoji.handle();
  chat.ChatMessageButtonPrefab = phrasePrefab.handle();
  chat.ChatEmojiButtonPrefab = emojiPrefab.handle();
  chat.ChatButton = &chatLabel;
  chat.chatWindow = window.handle();
  // Entry 0 is the local player's corner. buildFrame must already have run for it: indexing an
  // empty vector is undefined, and the two lines that fetch the Text and the Image follow the
  // stored handles without a check.
  chat.myTimer = gui.PlayersTimers[0];
  chat.myChatBubble = gui.PlayersChatBubbles[0];
  chat.myChatBubbleText = gui.PlayersChatBubblesText[0]->GetComponent<Text>();
  chat.myChatBubbleImage = gui.PlayersChatBubblesImage[0]->GetComponent<Image>();
  // Here the controller is given the inner window, not the holder as for the finish and player
  // info windows, so code that switches these objects cannot treat the three alike.
  gui.ChatWindow = window.handle();
  gui.ChatButton = &chatLabel;
  out.chatWindow = window.handle();
  out.chatButton = chatButton.handle();
}

}  // namespace

// Searches inactive objects too, so the controller is found even while its object is switched off.
// Returns null when there is no such object or it lacks the component, which callers have to
// check.
GameGUIController* findMatchController(World& world) {
  GameObject* object = world.findEvenInactive(GameGUIController::kObjectName);
  return object ? object->GetComponent<GameGUIController>() : nullptr;
}

GameSceneObjects buildGameScene(World& world, const GameSceneOptions& options) {
  // The scope lasts until this function returns, so components wake only after the fields assigned
  // to them below are set. It needs its name: an unnamed temporary would end on this very line.
  World::BuildScope build(world);
  ensureSharedPictures(world);
  GameSceneObjects out;
  GameObject& root = node(world, nullptr, "MatchCanvas", {}, {720, 1280});
  // Created before the board because the board's options take its handle; without it the board
  // would have to find the controller by name.
  GameObject& guiObject = node(world, &root, GameGUIController::kObjectName);
  auto& gui = guiObject.AddComponent<GameGUIController>();
  out.gui = guiObject.handle();

  StandardBoardOptions boardOptions;
  boardOptions.rollAnimationSeconds = options.rollAnimationSeconds;
  boardOptions.gameGui = guiObject.handle();
  out.board = buildStandardBoard(world, &root, boardOptions);
  for (int q = 0; q < kCorners; ++q) {
    const std::size_t k = static_cast<std::size_t>(q);
    // Three lists in the same pawn order: the pawns themselves, their "PawnTop" children and their
    // "PawnTopMultiple" children. Entry i of each belongs to pawn i of this corner.
    MultiDimensionalObject pawns, tops, pairs;
    for (const auto& pawn : out.board.pawns[k]) {
      pawns.objectsArray.push_back(pawn);
      if (GameObject* p = pawn.get()) {
        tops.objectsArray.push_back(p->findChild("PawnTop"));
        pairs.objectsArray.push_back(p->findChild("PawnTopMultiple"));
      }
    }
    gui.PlayersPawns.push_back(pawns);
    gui.playersPawnsColors.push_back(tops);
    gui.playersPawnsMultiple.push_back(pairs);
    gui.PlayersDices.push_back(out.board.dice[k]);
    gui.HomeLockObjects.push_back(out.board.homeLocks[k]);
    GameObject& background = node(world, out.board.dice[k].get(), "DiceBackground", {}, {40, 40});
    // As first child the background is drawn beneath the rest of the dice; left where it was
    // created, it would cover them.
    background.SetAsFirstSibling();
    gui.diceBackgrounds.push_back(&picture(background, "dice-background"));
  }
  gui.ludoBoard = out.board.picture;
  gui.boardArrows = out.board.arrows;

  for (int q = 0; q < kCorners; ++q) buildFrame(world, root, gui, out, q);
  // A bubble shows for the length of its animation, then hides.
  for (auto& bubble : gui.PlayersChatBubbles)
    if (GameObject* b = bubble.get())
      if (auto* animator = b->GetComponent<Animator>())
        animator->addState(ChatWindowController::kBubbleState, options.chatBubbleSeconds, [bubble] {
          // The lambda has its own copy of the handle, not the loop's reference, and resolves it
          // when the animation ends, since the bubble may be gone by then.
          if (GameObject* shown = bubble.get()) shown->SetActive(false);
        });

  GameObject& prizes = node(world, &root, "Prizes", {0, 560}, {400, 80});
  GameObject& first = node(world, &prizes, "FirstPrize", {-100, 0}, {160, 60});
  picture(first, "prize-first");
  gui.firstPrizeText = &label(world, &first, "Amount", "0");
  GameObject& second = node(world, &prizes, "SecondPrize", {100, 0}, {160, 60});
  picture(second, "prize-second");
  gui.secondPrizeText = &label(world, &second, "Amount", "0");
  gui.firstPrizeObject = first.handle();
  gui.SecondPrizeObject = second.handle();

  GameObject& tipButton = node(world, &root, "TipButton", {-280, -600}, {100, 60});
  picture(tipButton, "button");
  label(world, &tipButton, "Label", "TIP", {}, 24).gameObject().size = tipButton.size;
  button(tipButton, onController(world, [](GameGUIController& g) { g.TIPButton(); }));
  // Button and tip both start hidden; the controller gets a handle to each, so it can show them
  // separately.
  tipButton.SetActive(false);
  GameObject& tip = node(world, &root, "Tip", {0, -520}, {600, 80});
  label(world, &tip, "Text", "You have finished: leave now, or watch the others play on.");
  tip.SetActive(false);
  gui.TIPButtonObject = tipButton.handle();
  gui.TIPObject = tip.handle();

  GameObject& leave = node(world, &root, "LeaveButton", {0, -600}, {160, 60});
  picture(leave, "button");
  label(world, &leave, "Label", "LEAVE");
  button(leave, onController(world, [](GameGUIController& g) { g.LeaveGame(false); }));
  out.leaveButton = leave.handle();
  buildDiceCountsWindow(world, root);
  // The bubbles are drawn over everything of the board (the pot, the tip, the buttons).
  for (auto& bubble : gui.PlayersChatBubbles)
    if (GameObject* b = bubble.get()) b->SetAsLastSibling();

  gui.WinSound = &sound(guiObject, "win", 660.0f, 1.0);
  GameObject& myTurn = node(world, &guiObject, "MyTurnSound");
  gui.myTurnSource = &sound(myTurn, "my-turn", 740.0f, 0.3);
  GameObject& theirTurn = node(world, &guiObject, "OpponentTurnSound");
  gui.oppoTurnSource = &sound(theirTurn, "opponent-turn", 370.0f, 0.3);

  // Windows created from here on come after the raised bubbles among the root's children, so an
  // open window covers a bubble. Building one of them earlier would put the bubbles on top of it.
  buildFinishWindow(world, root, gui, out);
  buildInfoWindow(world, root, gui, out);
  GameObject& screenShot = node(world, &root, "ScreenShotController", {}, {600, 300});
  screenShot.SetActive(false);
  gui.ScreenShotController = screenShot.handle();
  buildChat(world, root, gui, out);
  buildSmallMenu(world, root);
  buildFriendRequestWindows(world, root, gui);

  // The computer plays this device's seat (its player was away): a tap and it is his again.
  GameObject& takeBack = node(world, &root, "TakeSeatBackButton", {0, -330}, {320, 76});
  picture(takeBack, "button", {0.85f, 0.2f, 0.45f, 1.0f});
  Text& takeBackLabel = label(world, &takeBack, "Label", "I'M BACK", {}, 30);
  takeBackLabel.bold = true;
  button(takeBack, onController(world, [](GameGUIController& g) { g.takeSeatBack(); }));
  takeBack.SetActive(false);
  gui.TakeSeatBackButton = takeBack.handle();

  // Pass-and-play: the hand-over between two people, a full-screen tap that rolls.
  GameObject& handOver = node(world, &root, "HandOverScreen", {}, {720, 1280});
  picture(handOver, "screen", {0.05f, 0.07f, 0.12f, 0.82f});
  GameObject& handOverBox = node(world, &handOver, "Window", {0, 40}, {620, 300});
  picture(handOverBox, "window");
  Text& handOverText = label(world, &handOverBox, "Message", "", {0, 40}, 40);
  handOverText.gameObject().size = {600, 80};
  handOverText.bold = true;
  Text& handOverHint = label(world, &handOverBox, "Hint", "Pass the device on, then tap anywhere", {0, -60}, 24);
  handOverHint.gameObject().size = {600, 50};
  handOverHint.color = look::kMuted;
  // The listener is on the 720 x 1280 backdrop, not on the 620 x 300 box, so the tap area is not
  // limited to the window.
  button(handOver, onController(world, [](GameGUIController& g) { g.HandOverTapped(); }));
  handOver.SetActive(false);
  gui.HandOverScreen = handOver.handle();
  gui.HandOverText = &handOverText;

  // The room owner's start-up signal (event 198).
  node(world, &root, "GameInit").AddComponent<GameInitScript>();

  // The leave dialog (Escape), drawn over everything, and the keyboard's player.
  GameObject& dialog = node(world, &root, "LeaveDialog", {}, {720, 1280});
  picture(dialog, "screen", {0.05f, 0.07f, 0.12f, 0.55f});
  GameObject& box = node(world, &dialog, "Window", {}, {560, 320});
  picture(box, "window");
  Text& question = label(world, &box, "Message", "Leave the match?", {0, 70}, 34);
  question.bold = true;
  question.gameObject().size = {520, 60};
  GameObject& yes = node(world, &box, "LeaveYesButton", {-130, -70}, {220, 80});
  picture(yes, "button", {0.86f, 0.22f, 0.2f, 1.0f});
  label(world, &yes, "Label", "LEAVE", {}, 28).color = {1, 1, 1, 1};
  button(yes, onController(world, [](GameGUIController& g) { g.LeaveGame(false); }));
  GameObject& no = node(world, &box, "LeaveNoButton", {130, -70}, {220, 80});
  picture(no, "button", {0.13f, 0.45f, 0.87f, 1.0f});
  label(world, &no, "Label", "STAY", {}, 28).color = {1, 1, 1, 1};
  // STAY only hides the dialog and tells the controller nothing, so the match goes on untouched.
  // As with the info window's close button, the handle is resolved at the tap.
  const ObjectHandle dialogHandle = dialog.handle();
  button(no, [dialogHandle] {
    if (GameObject* d = dialogHandle.get()) d->SetActive(false);
  });
  dialog.SetActive(false);
  // Sits on the root, which stays active, and not on the dialog, which is hidden most of the time.
  // The reference is used again below to append the pawn markers.
  auto& keys = root.AddComponent<KeyboardPlay>();
  keys.leaveDialog = dialog.handle();
  // The local player's pawns (corner 0) show their key while a move waits, and the arrows' pick.
  for (const ObjectHandle& pawn : out.board.pawns[0]) {
    // A pawn that cannot be resolved is passed over entirely, so picks and numbers keep equal
    // lengths and the same index still means the same pawn in both.
    GameObject* token = pawn.get();
    if (!token) continue;
    GameObject& pick = node(world, token, "KeyboardPick", {}, {token->size.x * 1.9f, token->size.y * 1.9f});
    // The ring is 1.9 times the token's size and would otherwise catch taps meant for this pawn or
    // its neighbours; the badge below is exempt from taps for the same reason.
    picture(pick, "tap-ring-picked", {0.13f, 0.45f, 0.87f, 1.0f}).raycastTarget = false;
    pick.SetActive(false);
    pick.SetAsFirstSibling();  // under the token
    keys.picks.push_back(pick.handle());
    // Offset and size scale with the token: one 20 across gets a badge 14.4 across, centred 9 to
    // the right and 9 up, so it overlaps the token's upper right corner.
    GameObject& badge = node(world, token, "KeyNumber", {token->size.x * 0.45f, token->size.y * 0.45f}, {token->size.x * 0.72f, token->size.y * 0.72f});
    picture(badge, "key-badge", {0.11f, 0.13f, 0.18f, 1.0f}).raycastTarget = false;
    // The digit comes from the badges made so far and not from the pawn's index: the first badge
    // reads 1 and the fourth 4, with no gap if a pawn was passed over.
    Text& digit = label(world, &badge, "Digit", std::to_string(keys.numbers.size() + 1), {}, 16);
    digit.bold = true;
    digit.color = {1, 1, 1, 1};
    digit.gameObject().size = badge.size;
    badge.SetActive(false);
    keys.numbers.push_back(badge.handle());
  }
  return out;
}

void registerGameScene(World& world, const GameSceneOptions& options) {
  // The options are captured by value, so each load of the scene uses this copy even after the
  // caller's object is gone. The handles buildGameScene returns are dropped here; code that needs
  // them has to call it directly.
  world.addScene(kGameSceneName, [options](World& w) { buildGameScene(w, options); });
}

}  // namespace quorvana
