// In-match chat (packs offered by ownership, bubbles on the sender and the receivers) and the
// checks on every event that enters: its shape, its fields and that it comes from the player
// it speaks for.
#include "MatchTestSupport.h"

#include "board/GameDiceController.h"
#include "match/ChatWindowController.h"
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

}  // namespace
}  // namespace quorvana::test
