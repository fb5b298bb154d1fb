// In-match chat (packs offered by ownership, bubbles on the sender and the receivers), the
// friend request, and the checks on every event that enters: its shape, its fields and that it
// comes from the player it speaks for.
#include "MatchTestSupport.h"

#include "board/GameDiceController.h"
#include "match/BoardEventText.h"
#include "match/ChatWindowController.h"
#include "match/UpdatePlayerTimer.h"
#include "match/FriendRequest.h"
#include "platform/core/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana::test {
namespace {

TEST(ChatWindow, OffersTheFreePhrasesAndEmojiAndThePacksThePlayerOwns) {
  const struct {
    std::string chats, emoji;
    std::size_t phrases, emojiButtons;
  } cases[] = {
      {"", "", 19, 12},
      {"", ";'0'", 19, 24},         // stored 0 is emoji pack 1
      {";'3'", "", 25, 12},         // chat pack 3 after the free phrases
      {";'14'", ";'4';'1'", 19, 36},  // '14' is not pack 1 or 4
  };
  for (const auto& c : cases) {
    World world;
    WorldScope scope(world);
    GameManager::Instance(world).myPlayerData =
        MyPlayerData::fromUserData({{MyPlayerData::ChatsKey, c.chats}, {MyPlayerData::EmojiKey, c.emoji}}, false);
    buildGameScene(world);
    auto* chat = world.findComponent<ChatWindowController>();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->gridView->childCount(), c.phrases) << c.chats;
    EXPECT_EQ(chat->horizontalEmojiView->childCount(), c.emojiButtons) << c.emoji;
    if (c.chats == ";'3'") {
      EXPECT_EQ(chat->gridView->child(19)->child(0)->GetComponent<Text>()->text, "OMG");
    }
  }
}

struct TwoDevices : ::testing::Test {
  std::unique_ptr<PlayedMatch> played;
  void SetUp() override {
    played = std::make_unique<PlayedMatch>(std::vector<MatchSeat>{{false}, {false}}, quickBots(MyGameMode::Classic, 41));
    played->manual = {0, 1};
    played->start();
    ASSERT_TRUE(played->startTurns());
  }
  LocalMatch::Device& device(std::size_t d) { return played->match.device(d); }
  PlayerObject& seat(std::size_t d, int player) { return *played->gui(d).playerObjects[static_cast<std::size_t>(player)]; }
  bool bubbleShown(std::size_t d, int player) { return seat(d, player).ChatBubble->activeSelf(); }
  // Device 0 raises an event as if its game had sent it.
  void send(int eventCode, const EventContent& content) {
    device(0).room->raiseEvent(eventCode, content);
    played->run(0.1);
  }
};

TEST_F(TwoDevices, APhraseShowsOnTheSenderAndOnEveryReceiverAtTheSendersAvatar) {
  WorldScope scope(*device(0).world);
  device(0).world->findComponent<ChatWindowController>()->SendMessageEvent("Good Game");
  played->run(0.1);
  EXPECT_EQ(seat(0, 0).ChatBubbleText->GetComponent<Text>()->text, "Good Game");
  EXPECT_TRUE(bubbleShown(1, 0));
  EXPECT_EQ(seat(1, 0).ChatBubbleText->GetComponent<Text>()->text, "Good Game");
  EXPECT_FALSE(seat(1, 0).ChatbubbleImage->activeSelf());
}

// The ring does not stop for the chat: the window closes itself while the player can still
// roll, three seconds before his time runs out.
TEST_F(TwoDevices, TheChatWindowClosesItselfThreeSecondsBeforeTheTurnRunsOut) {
  const std::size_t d = played->gui(0).currentPlayerIndex == played->gui(0).myIndex ? 0 : 1;
  GameGUIController& gui = played->gui(d);
  GameObject* window = gui.ChatWindow.get();
  {
    WorldScope scope(*device(d).world);
    gui.ShowHideChatWindow();
  }
  ASSERT_TRUE(window->activeSelf());
  const auto* ring = seat(d, gui.myIndex).timer->GetComponent<UpdatePlayerTimer>();
  const double left = ring->fill() * GameManager::Instance(*device(d).world).playerTime;
  ASSERT_GT(left, ChatWindowController::kCloseBeforeTimeout + 1.0);
  played->run(left - ChatWindowController::kCloseBeforeTimeout - 0.5);
  EXPECT_TRUE(window->activeSelf()) << "open while the turn has time";
  played->run(1.0);
  EXPECT_FALSE(window->activeSelf()) << "closed three seconds before the ring runs out";
  EXPECT_EQ(gui.ChatButton->text, "CHAT");
}

TEST_F(TwoDevices, APhraseHoldingTheSeparatorShowsOnlyOnTheSender) {
  WorldScope scope(*device(0).world);
  device(0).world->findComponent<ChatWindowController>()->SendMessageEvent(";D");
  played->run(0.1);
  EXPECT_EQ(seat(0, 0).ChatBubbleText->GetComponent<Text>()->text, ";D");
  EXPECT_TRUE(bubbleShown(0, 0));
  EXPECT_FALSE(bubbleShown(1, 0));
}

TEST_F(TwoDevices, AnEmojiBeyondTheLastShowsTheLast) {
  const auto& emoji = StaticGameVariablesController::find(*device(1).world)->emoji;
  ASSERT_EQ(emoji.size(), 72u);
  send(code(NetEventCode::SendChatEmojiMessage), std::string("999;p0"));
  ASSERT_TRUE(bubbleShown(1, 0));
  EXPECT_EQ(seat(1, 0).ChatbubbleImage->GetComponent<Image>()->sprite, emoji.back());
  send(code(NetEventCode::SendChatEmojiMessage), std::string("13;p0"));
  EXPECT_EQ(seat(1, 0).ChatbubbleImage->GetComponent<Image>()->sprite, emoji[13]);
}

// Events in another player's name, or with fields out of shape: dropped on arrival, with no
// trace on the board, the turn or the finishing order.
TEST_F(TwoDevices, EventsThatDoNotComeFromThePlayerTheySpeakForOrAreMalformedAreDropped) {
  const struct {
    int code;
    EventContent content;
  } bad[] = {
      {code(NetEventCode::SendChatMessage), std::string("Hi;p1")},         // in p1's name
      {code(NetEventCode::SendChatEmojiMessage), std::string("2;p1")},
      {code(NetEventCode::SendChatEmojiMessage), std::string("x;p0")},
      {code(NetEventCode::AddFriend), std::string("p1;Someone;p1")},
      {code(NetEventCode::FinishedGame), std::string("p1")},
      {code(NetEventCode::FinishedGame), std::int32_t{0}},
      {code(NetEventCode::NextPlayerTurn), std::int32_t{1}},               // not the sender's own
      {code(NetEventCode::NextPlayerTurn), std::int32_t{7}},
      {code(NetEventCode::NextPlayerTurn), std::string("0")},
      {static_cast<int>(EnumGame::DiceRoll), std::string("6;1")},          // for another player
      {static_cast<int>(EnumGame::DiceRoll), std::string("7;0")},
      {static_cast<int>(EnumGame::DiceRoll), std::string("x;0")},
      {static_cast<int>(EnumGame::DiceRoll), std::string("6")},
      {static_cast<int>(EnumGame::DiceRoll), std::int32_t{6}},
      {static_cast<int>(EnumGame::PawnMove), std::string("4;0;6")},
      {static_cast<int>(EnumGame::PawnMove), std::string("0;0;0")},
      {static_cast<int>(EnumGame::PawnMove), std::string("0;5;6")},
      {static_cast<int>(EnumGame::PawnMove), std::string("0;0;99999999999")},
      {static_cast<int>(EnumGame::PawnRemove), std::string("0;0")},
  };
  const TurnSnapshot before = snapshotOf(device(1));
  for (const auto& b : bad) {
    const std::size_t drops = device(1).world->log().countContaining("Dropped");
    send(b.code, b.content);
    EXPECT_GT(device(1).world->log().countContaining("Dropped"), drops)
        << "event " << b.code << " was not dropped with a log line";
    EXPECT_EQ(snapshotOf(device(1)), before) << "event " << b.code;
    EXPECT_EQ(played->gui(1).heldEventCount(), 0u);
    EXPECT_TRUE(played->gui(1).playersFinished.empty());
    EXPECT_FALSE(bubbleShown(1, 1));
    auto* dice = LocalMatch::diceOf(device(1), 1);
    EXPECT_FALSE(dice->diceAnim->GetComponent<Animator>()->isPlaying()) << "event " << b.code;
  }
  EXPECT_FALSE(device(1).world->findEvenInactive("InvitationDialog")->activeSelf());
}

// The request names the requester by the first field and the requested player by the last, so
// a ";" in the requester's name reaches the right player and shows the whole name.
TEST_F(TwoDevices, AFriendRequestReachesTheRequestedPlayerWhateverTheNameHolds) {
  const struct {
    const char* text;
    bool shown;
    const char* line;
  } cases[] = {
      {"p0;Ann;p1", true, "Ann want to add you to Friends"},
      {"p0;Ann;Lee;p1", true, "Ann;Lee want to add you to Friends"},
      {"p0;x;p1;y", false, ""},  // names "p1" but asks "y"
      {"p0;p1", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GameObject* window = device(1).world->findEvenInactive("InvitationDialog");
    ASSERT_NE(window, nullptr);
    window->SetActive(false);
    send(code(NetEventCode::AddFriend), std::string(c.text));
    EXPECT_EQ(window->activeSelf(), c.shown);
    if (c.shown) {
      EXPECT_EQ(window->findDescendant("Text")->GetComponent<Text>()->text, c.line);
    }
  }
}

// The friend button asks only another player of this room; anyone else (an id the room does
// not hold, as with computer opponents only) gets no request, and the information window
// shows no friend button for him.
TEST_F(TwoDevices, TheFriendButtonAsksOnlyAnotherPlayerOfTheRoom) {
  GameGUIController& gui = played->gui(0);
  WorldScope scope(*device(0).world);
  EXPECT_TRUE(gui.otherPlayerInRoom("p1"));
  EXPECT_FALSE(gui.otherPlayerInRoom("p0"));
  EXPECT_FALSE(gui.otherPlayerInRoom("p9"));
  gui.CurrentPlayerID = "p9";
  gui.AddFriendButtonClick();
  played->run(0.1);
  EXPECT_TRUE(device(0).world->log().has("Add Friend - nobody of this room"));
  EXPECT_EQ(device(0).world->log().countContaining("Error adding friend"), 0u);
  gui.CurrentPlayerID = "p1";
  gui.AddFriendButtonClick();  // this backend refuses friends: the failure is logged, the window shows
  played->run(0.1);
  EXPECT_EQ(device(0).world->log().countContaining("Error adding friend"), 1u);
  EXPECT_TRUE(device(0).world->findEvenInactive("AddedFriendWindow")->activeSelf());
}

TEST(FriendRequestText, TakesTheRequesterFirstAndTheRequestedLast) {
  EXPECT_EQ(friendRequestText("A1", "Ann;Lee", "B2"), "A1;Ann;Lee;B2");
  const auto read = readFriendRequest("A1;Ann;Lee;B2");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->requester, "A1");
  EXPECT_EQ(read->name, "Ann;Lee");
  EXPECT_EQ(read->requested, "B2");
  EXPECT_EQ(readFriendRequest("A1;;B2")->name, "");
  EXPECT_FALSE(readFriendRequest("A1;B2"));
  EXPECT_FALSE(readFriendRequest(";Ann;B2"));
  EXPECT_FALSE(readFriendRequest("A1;Ann;"));
}

// Every needed field is read in order and the first bad one is named; fields past the needed
// ones are not read.
TEST(BoardEventText, ReadsTheNeededFieldsAndNamesTheFirstThatFails) {
  const int roll = static_cast<int>(EnumGame::DiceRoll), move = static_cast<int>(EnumGame::PawnMove);
  const struct {
    int code;
    std::string text;
    std::string read;  // the event written back, or empty
    std::string why;
  } cases[] = {
      {roll, "6;1", "6;1", ""},
      {move, "0;1;6;extra", "0;1;6", ""},
      {move, "-1;0;2147483647", "-1;0;2147483647", ""},
      {static_cast<int>(EnumGame::PawnRemove), "2;3", "2;3", ""},
      {roll, "6", "", "too few fields"},
      {roll, "", "", "field 1 is not a number"},
      {roll, "6;", "", "field 2 is not a number"},
      {move, "0;x;6", "", "field 2 is not a number"},
      {move, "0;1;2147483648", "", "field 3 is not a number"},
      {roll, "+6;1", "", "field 1 is not a number"},
      {roll, " 6;1", "", "field 1 is not a number"},
      {roll, "6;1" + std::string(62, ' '), "", "text too long"},
      {173, "6;1", "", ""},  // not a board event
  };
  for (const auto& c : cases) {
    std::string why = "stale";
    const auto event = readBoardEvent(c.code, c.text, why);
    EXPECT_EQ(event ? boardEventText(*event) : "", c.read) << c.code << " " << c.text;
    EXPECT_EQ(why, c.why) << c.code << " " << c.text;
  }
}

}  // namespace
}  // namespace quorvana::test
