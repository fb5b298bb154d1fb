#pragma once
// The replay viewer: plays a match record on the board (src/replay/ReplayTimeline.h) with play,
// pause, a step back and forth, a scrub bar and speeds 1x to 16x, and shows the dice check of
// the record ("Dice verified" or what failed). It only draws positions the rules core worked
// out; it keeps no rules of its own. A record the rules refuse shows its fault instead.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "replay/MatchReplay.h"
#include "replay/ReplayTimeline.h"
#include "rules/BoardState.h"

namespace quorvana {

inline constexpr const char* kReplaySceneName = "Replay";
inline constexpr int kReplaySpeeds[] = {1, 2, 4, 8, 16};

// The record the "Replay" scene shows when it is next built, and where its BACK goes.
struct PendingReplay {
  std::optional<replay::MatchReplay> record;
  std::string watchAccount;  // else: watch this player's running match (MatchWatcher.h)
  std::string backScene;     // empty: no BACK (a viewer opened from the command line)
};

// Loads the replay of `record` at the end of this frame; the world must have the scene's
// builder (scenes/replay/ReplayScene.h).
void openReplay(World& world, replay::MatchReplay record, std::string backScene);
// Loads the viewer watching the match `account` plays in, live but a delay behind.
void openWatch(World& world, std::string account, std::string backScene);
inline constexpr int kReplayScrubSteps = 24;

class ReplayViewer : public Cloneable<ReplayViewer> {
 public:
  static ReplayViewer* find(World& world);

  // Set up by the scene.
  std::array<std::array<ObjectHandle, rules::kPawns>, rules::kSeats> pawns;  // by board corner
  std::array<ObjectHandle, rules::kSeats> seatLabels;  // by seat
  std::array<ObjectHandle, rules::kSeats> computerMarks;  // the "CPU" mark of a computer's seat
  std::array<ObjectHandle, rules::kSeats> bubbles;  // each seat's chat bubble (BubbleText, BubbleImage)
  std::vector<Picture> emoji;  // the pictures of the chat's emoji, by number
  ObjectHandle title, dice, diceText, verdict, clockText, scrubFill, playLabel, speedLabel, fault, chat;

  void Awake() override;
  void Update() override;

  // Shows `record` from its start, paused. False (and the fault shown) when it cannot be played.
  bool show(replay::MatchReplay record);
  void TogglePlay();
  void StepBack();
  void StepForward();
  void NextSpeed();
  // Jumps to `fraction` (0..1) of the match's length.
  void ScrubTo(double fraction);

  // Watching a running match: its set-up (no steps yet), then its steps as they come (the
  // view follows the newest unless the spectator stepped back), a chat line, its end.
  void startLive(replay::MatchReplay setup, const std::string& heading);
  void appendLive(const std::vector<replay::Step>& steps);
  void showChat(const std::string& line);
  // A player's chat: `words`, or emoji `emojiNumber` when `words` is null, in a bubble at the
  // seat of account `sender` (a line when no seat is his or the emoji is unknown).
  void showBubble(const std::string& sender, const std::string* words, int emojiNumber);
  void endLive();
  // A fault to show instead of the board (a refused watch, a record the rules refuse).
  void showFault(const std::string& text);
  bool live() const { return live_; }
  void setTitleText(const std::string& text);

  bool playing() const { return playing_; }
  int speed() const { return kReplaySpeeds[speedIndex_]; }
  std::size_t frame() const { return shown_; }
  std::size_t frames() const { return timeline_ ? timeline_->frames() : 0; }
  const std::string& verdictText() const { return verdictText_; }
  const std::optional<replay::ReplayTimeline>& timeline() const { return timeline_; }

 private:
  void goTo(std::size_t frame);
  void draw();

  std::optional<replay::MatchReplay> record_;
  std::optional<replay::ReplayTimeline> timeline_;
  std::string verdictText_;
  double clockMs_ = 0;
  std::size_t shown_ = 0;
  bool playing_ = false;
  int speedIndex_ = 0;
  bool live_ = false;       // watching a running match
  bool following_ = true;   // live: the newest step is shown as it comes
  double chatUntil_ = 0;
  std::array<double, rules::kSeats> bubbleUntil_{};  // world time each bubble goes    // world time the chat line goes
};

// Minutes and seconds ("1:05") of a time in milliseconds.
std::string replayClockText(std::uint32_t ms);

}  // namespace quorvana
