/*
 * Shows a match record on the board and moves through it by clock, by step or by scrub. openReplay
 * and openWatch leave a PendingReplay in the world and load the scene; show builds the timeline,
 * and from then on clockMs_ and shown_ hold the place in it. Update advances the clock, goTo and
 * ScrubTo set it, and draw repaints pawns, dice and texts from the frame at shown_. Live,
 * appendLive extends the record instead, and following_ decides whether the view goes along.
 * Without a timeline no frame is drawn.
 */
#include "replay/ReplayViewer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/board/BoardArt.h"
#include "scenes/board/BoardGeometry.h"

namespace quorvana {
namespace {

struct CurrentReplayViewer {
  Ref<ReplayViewer> viewer;
};

// The colours of the board corners as cornerColor paints them.
const char* kCornerNames[] = {"Yellow", "Green", "Red", "Blue"};

std::string ordinal(int place) {
  static const char* kPlaces[] = {"", "1st", "2nd", "3rd", "4th"};
  return place >= 1 && place <= 4 ? kPlaces[place] : "";
}

// A player's display name; a record without them (a file) shows the start of the account id.
std::string seatName(const replay::ReplaySeat& seat) {
  if (seat.computer) return "CPU";
  return seat.displayName.empty() ? seat.name.substr(0, 8) : seat.displayName;
}

// Does nothing when the handle gives no object or the object has no Text.
void setText(const ObjectHandle& object, const std::string& text) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = text;
}

// Where pawn `pawn` of a seat on `corner` stands at route entry `position`, in board units.
Vec2 pawnPlace(int corner, int pawn, int position) {
  using namespace board;
  if (position < 0) return boardPosition(yardSlot(corner, pawn));
  if (position <= 50) return boardPosition(ringCell(ringIndexOnRoute(corner, position)));
  // Entry 51 is the first cell of the home stretch, so 53 gives cell 2; the cap keeps 56 and
  // anything past it on cell 5.
  return boardPosition(homeStretchCell(corner, std::min(position - 51, 5)));
}

}  // namespace

void openReplay(World& world, replay::MatchReplay record, std::string backScene) {
  world.single<PendingReplay>() = PendingReplay{std::move(record), {}, std::move(backScene)};
  world.loadScene(kReplaySceneName);
}

void openWatch(World& world, std::string account, std::string backScene) {
  // No record, and an account in its place, marks the request as a watch.
  world.single<PendingReplay>() = PendingReplay{std::nullopt, std::move(account), std::move(backScene)};
  world.loadScene(kReplaySceneName);
}

ReplayViewer* ReplayViewer::find(World& world) { return world.single<CurrentReplayViewer>().viewer.get(); }

void ReplayViewer::Awake() { world().single<CurrentReplayViewer>().viewer = this; }

std::string replayClockText(std::uint32_t ms) {
  // Part seconds are dropped: 125900 ms is 125 seconds, shown as 2:05.
  const std::uint32_t seconds = ms / 1000;
  std::string text = std::to_string(seconds / 60) + ":";
  if (seconds % 60 < 10) text += "0";
  return text + std::to_string(seconds % 60);
}

bool ReplayViewer::show(replay::MatchReplay record) {
  std::string why;
  // Built before the record is moved into record_, as build reads it. On a refusal timeline_ is
  // empty and why goes into the fault text below.
  timeline_ = replay::ReplayTimeline::build(record, why);
  record_ = std::move(record);
  playing_ = false;
  clockMs_ = 0;
  shown_ = 0;
  // The dice check does not use the timeline, so the verdict shows even for a record that cannot
  // be played.
  const fairdice::Verdict check = fairdice::verify(replay::diceRecord(*record_));
  verdictText_ = fairdice::verdictText(check);
  setText(verdict, verdictText_);
  if (GameObject* v = verdict.get())
    if (auto* t = v->GetComponent<Text>()) t->color = check.verified() ? Color{0.12f, 0.62f, 0.32f, 1} : Color{0.86f, 0.22f, 0.2f, 1};
  std::string heading = std::string(replay::variantName(record_->variant)) + " replay";
  if (record_->stake > 0) heading += ", stake " + std::to_string(record_->stake);
  setText(title, heading);
  for (std::size_t s = 0; s < seatLabels.size(); ++s) {
    GameObject* label = seatLabels[s].get();
    if (!label) continue;
    label->SetActive(s < record_->seats.size());
    if (s >= record_->seats.size()) continue;
    const auto& seat = record_->seats[s];
    // Without a timeline there are no corners to ask for, so the seat number picks the colour.
    const int corner = timeline_ ? timeline_->corners()[s] : static_cast<int>(s);
    // A computer's seat wears the match screen's "CPU" mark, its place beside it.
    if (GameObject* mark = computerMarks[s].get()) mark->SetActive(seat.computer);
    std::string text = seat.computer ? "       " : seatName(seat);
    if (seat.place > 0) text += " " + ordinal(seat.place);
    setText(seatLabels[s], text);
    if (auto* t = label->GetComponent<Text>()) t->color = board::cornerColor(corner);
  }
  if (GameObject* f = fault.get()) f->SetActive(!timeline_);
  setText(fault, timeline_ ? std::string() : "This replay cannot be played: " + why);
  draw();
  return timeline_.has_value();
}

void ReplayViewer::Update() {
  // Zero means no line is waiting to go; showChat sets the time.
  if (chatUntil_ > 0 && world().time() >= chatUntil_) {
    chatUntil_ = 0;
    if (GameObject* c = chat.get()) c->SetActive(false);
  }
  for (std::size_t s = 0; s < bubbles.size(); ++s)
    if (bubbleUntil_[s] > 0 && world().time() >= bubbleUntil_[s]) {
      bubbleUntil_[s] = 0;
      if (GameObject* b = bubbles[s].get()) b->SetActive(false);
    }
  // Live frames come through appendLive, not from the clock.
  if (live_ || !playing_ || !timeline_) return;
  // A frame of 0.016 s at 4x moves the match on by 64 ms.
  clockMs_ += world().deltaTime() * 1000.0 * speed();
  const std::uint32_t length = record_->lengthMs();
  if (clockMs_ >= length) {
    clockMs_ = length;
    playing_ = false;
  }
  shown_ = timeline_->frameAt(static_cast<std::uint32_t>(clockMs_));
  draw();
}

void ReplayViewer::goTo(std::size_t frame) {
  if (!timeline_) return;
  // A timeline has at least its start frame, so the subtraction cannot wrap; a step past the end
  // stays on the last frame.
  shown_ = std::min(frame, timeline_->frames() - 1);
  // The clock takes the frame's time, so playing goes on from here.
  clockMs_ = timeline_->frame(shown_).atMs;
  draw();
}

void ReplayViewer::TogglePlay() {
  if (!timeline_) return;
  if (live_) {
    // Live, PLAY goes back to following the match; PAUSE holds the view where it is.
    following_ = !following_;
    playing_ = following_;
    if (following_) goTo(timeline_->frames() - 1);
    else draw();
    return;
  }
  if (!playing_ && shown_ + 1 >= timeline_->frames()) goTo(0);  // from the end, play again from the start
  playing_ = !playing_;
  draw();
}

void ReplayViewer::StepBack() {
  playing_ = false;
  following_ = false;
  // At frame 0 there is nowhere to go, yet draw must still run, since clearing the flags turns the
  // button's label to PLAY.
  if (shown_ > 0) goTo(shown_ - 1);
  else draw();
}

void ReplayViewer::StepForward() {
  playing_ = false;
  following_ = false;
  goTo(shown_ + 1);
}

void ReplayViewer::NextSpeed() {
  speedIndex_ = (speedIndex_ + 1) % static_cast<int>(std::size(kReplaySpeeds));
  draw();
}

void ReplayViewer::ScrubTo(double fraction) {
  if (!timeline_) return;
  // A quarter of a 120000 ms match puts the clock at 30000. playing_ is left alone, so a scrub
  // while playing plays on from the new place.
  clockMs_ = std::clamp(fraction, 0.0, 1.0) * record_->lengthMs();
  shown_ = timeline_->frameAt(static_cast<std::uint32_t>(clockMs_));
  draw();
}

void ReplayViewer::startLive(replay::MatchReplay setup, const std::string& heading) {
  setup.steps.clear();
  // show resets playing_ and writes its own verdict and title, so the live values have to be set
  // after it.
  show(std::move(setup));
  live_ = true;
  following_ = true;
  playing_ = true;
  verdictText_ = "Live, the dice are checked at the end";
  setText(verdict, verdictText_);
  setText(title, heading);
  draw();
}

void ReplayViewer::appendLive(const std::vector<replay::Step>& steps) {
  if (!live_ || !record_) return;
  record_->steps.insert(record_->steps.end(), steps.begin(), steps.end());
  std::string why;
  // The whole record is played again from its first step for every batch. The earlier frames come
  // out the same, so in a held view shown_ still points at the same position.
  timeline_ = replay::ReplayTimeline::build(*record_, why);
  if (!timeline_) return showFault("This match cannot be shown: " + why);
  if (following_) shown_ = timeline_->frames() - 1;
  clockMs_ = timeline_->frame(shown_).atMs;
  draw();
}

void ReplayViewer::setTitleText(const std::string& text) { setText(title, text); }

void ReplayViewer::showChat(const std::string& line) {
  GameObject* c = chat.get();
  if (!c) return;
  c->SetActive(true);
  setText(chat, line);
  chatUntil_ = world().time() + 4.0;
}

void ReplayViewer::showBubble(const std::string& sender, const std::string* words, int emojiNumber) {
  // Computer seats are passed over. With no match the search ends at the seat count and the bubble
  // stays null.
  std::size_t seat = 0;
  while (record_ && seat < record_->seats.size() && (record_->seats[seat].computer || record_->seats[seat].name != sender)) ++seat;
  GameObject* bubble = record_ && seat < record_->seats.size() && seat < bubbles.size() ? bubbles[seat].get() : nullptr;
  const std::string name = record_ && bubble ? seatName(record_->seats[seat]) : sender.substr(0, 12);
  // An emoji number out of range would index past the pictures below, so it becomes a chat line,
  // as does a message with no bubble to go in.
  if (!bubble || (!words && (emojiNumber < 0 || emojiNumber >= static_cast<int>(emoji.size())))) {
    return showChat(words ? name + ": " + *words : name + " sent an emoji");
  }
  bubble->SetActive(true);
  GameObject* text = bubble->findChild("BubbleText");
  GameObject* image = bubble->findChild("BubbleImage");
  if (text) {
    // Words and picture share the bubble: one is shown and the other hidden, so nothing of an
    // earlier message stays.
    text->SetActive(words != nullptr);
    if (auto* t = text->GetComponent<Text>(); t && words) t->text = *words;
  }
  if (image) {
    image->SetActive(words == nullptr);
    if (auto* picture = image->GetComponent<Image>(); picture && !words) picture->sprite = emoji[static_cast<std::size_t>(emojiNumber)];
  }
  bubbleUntil_[seat] = world().time() + 4.0;
}

void ReplayViewer::endLive() {
  if (!live_) return;
  // Cleared before goTo, because draw writes the closing status, and takes the button's label from
  // playing_, only when not live.
  live_ = false;
  playing_ = false;
  verdictText_ = "The match ended";
  setText(verdict, verdictText_);
  if (timeline_) goTo(timeline_->frames() - 1);
}

void ReplayViewer::showFault(const std::string& text) {
  // With no timeline, draw returns before it reaches the pawns, so those hidden here stay hidden
  // until a record plays.
  timeline_.reset();
  playing_ = false;
  if (GameObject* f = fault.get()) f->SetActive(true);
  setText(fault, text);
  for (auto& corner : pawns)
    for (auto& pawn : corner)
      if (GameObject* p = pawn.get()) p->SetActive(false);
}

void ReplayViewer::draw() {
  // Set ahead of the early return, so the buttons are kept up to date without a timeline too.
  setText(playLabel, (live_ ? following_ : playing_) ? "PAUSE" : "PLAY");
  setText(speedLabel, std::to_string(speed()) + "x");
  if (!timeline_ || !record_) return;
  const replay::ReplayFrame& frame = timeline_->frame(shown_);
  const auto corners = timeline_->corners();
  // All are hidden first, since corners no seat plays from are not visited below and would keep
  // what they showed.
  for (auto& corner : pawns)
    for (auto& pawn : corner)
      if (GameObject* p = pawn.get()) p->SetActive(false);
  // Pawns sharing a cell sit a little apart, so each stays in sight.
  std::vector<std::pair<Vec2, int>> taken;
  for (std::size_t s = 0; s < record_->seats.size(); ++s) {
    const int corner = corners[s];
    for (int p = 0; p < rules::kPawns; ++p) {
      // Frames go by seat but the pawn objects by corner, so the seat's corner picks the object.
      GameObject* pawn = pawns[static_cast<std::size_t>(corner)][static_cast<std::size_t>(p)].get();
      if (!pawn) continue;
      const int position = frame.positions[s][static_cast<std::size_t>(p)];
      Vec2 at = pawnPlace(corner, p, position);
      int sharing = 0;
      // The last match holds the highest count, so three pawns on one cell get 0, 1 and 2 and
      // shift by 0, 4 and 8 units. Yard pawns are not shifted.
      for (const auto& [place, count] : taken)
        if (position >= 0 && place.x == at.x && place.y == at.y) sharing = count + 1;
      // Kept before the shift, so later pawns compare with the cell's own place.
      taken.emplace_back(at, sharing);
      at.x += 4.0f * static_cast<float>(sharing);
      at.y += 4.0f * static_cast<float>(sharing);
      pawn->anchoredPosition = at;
      pawn->SetActive(true);
    }
  }
  if (GameObject* d = dice.get()) {
    d->SetActive(frame.diceSeat >= 0);
    if (auto* image = d->GetComponent<Image>(); image && frame.dice > 0) image->sprite = board::paintDiceFace(frame.dice);
  }
  std::string status;
  if (frame.diceSeat >= 0) {
    const auto& seat = record_->seats[static_cast<std::size_t>(frame.diceSeat)];
    status = seatName(seat) + " (" +
             kCornerNames[corners[static_cast<std::size_t>(frame.diceSeat)]] + ") rolled " + std::to_string(frame.dice);
  } else {
    status = "The match begins";
  }
  if (!live_ && shown_ + 1 == timeline_->frames()) status = "The match ended";
  // Frames less the start frame is the number of steps: the end of a 40-step match reads 40/40.
  setText(diceText, status + " - " + std::to_string(shown_) + "/" + std::to_string(timeline_->frames() - 1));
  const std::uint32_t length = record_->lengthMs();
  setText(clockText, replayClockText(static_cast<std::uint32_t>(clockMs_)) + " / " + replayClockText(length));
  // A length of 0 shows a full bar instead of dividing by zero.
  if (GameObject* fill = scrubFill.get())
    if (auto* image = fill->GetComponent<Image>()) image->fillAmount = length ? static_cast<float>(clockMs_ / length) : 1.0f;
}

}  // namespace quorvana
