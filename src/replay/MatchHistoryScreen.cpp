/*
 * Fetches the player's match history and shows it in a fixed set of row objects, one page at a
 * time. Enabling the screen starts a fetch, whose reply goes through showHistory into history_;
 * the paging methods only move page_. Each of these ends in draw(), which sets the rows, faces
 * line and page buttons from those two fields. Tapping a row fetches that match's record and opens
 * it in the replay viewer.
 */
#include "replay/MatchHistoryScreen.h"

#include <ctime>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/ui/Text.h"
#include "replay/ReplayViewer.h"

namespace quorvana {
namespace {

struct CurrentHistory {
  Ref<MatchHistoryScreen> screen;
};

constexpr const char* kMenuScene = "MenuScene";

// Takes the object's own Text first, then that of its "Label" child, so plain text lines and
// buttons both work. Null when the object is gone or has neither.
Text* textOf(const ObjectHandle& object) {
  GameObject* o = object.get();
  if (!o) return nullptr;
  if (auto* t = o->GetComponent<Text>()) return t;
  GameObject* label = o->findChild("Label");
  return label ? label->GetComponent<Text>() : nullptr;
}

void setText(const ObjectHandle& object, const std::string& text) {
  if (Text* t = textOf(object)) t->text = text;
}

std::string placeText(int place) {
  static const char* kPlaces[] = {"no place", "1st", "2nd", "3rd", "4th"};
  return place >= 0 && place <= 4 ? kPlaces[place] : "no place";
}

std::string shortName(const HistoryPlayer& player) {
  if (player.computer) return "CPU";
  return (player.displayName.empty() ? player.name : player.displayName).substr(0, 12);
}

}  // namespace

std::string historyLine(const HistoryEntry& entry, const std::string& self) {
  char date[32] = "";
  // endedAt is used as Unix seconds and shown in the device's local time; the date stays empty if
  // the conversion fails.
  const std::time_t when = static_cast<std::time_t>(entry.endedAt);
  std::tm local{};
  if (localtime_r(&when, &local)) std::strftime(date, sizeof date, "%d %b %H:%M", &local);
  std::string line = std::string(date) + "  " + entry.variant + "  stake " + std::to_string(entry.stake) + "  " +
                     placeText(entry.place) + "  +" + std::to_string(entry.prize);
  std::string others;
  for (const auto& player : entry.players) {
    // A computer player who bears the player's own name is still listed.
    if (!player.computer && player.name == self) continue;
    others += (others.empty() ? "" : ", ") + shortName(player);
  }
  return line + "\nvs " + others;
}

std::string facesLine(const std::array<std::int64_t, 6>& faces) {
  std::int64_t rolls = 0;
  std::string line = "Your dice:";
  for (std::size_t f = 0; f < faces.size(); ++f) {
    line += " " + std::to_string(f + 1) + ":" + std::to_string(faces[f]);
    rolls += faces[f];
  }
  // Adding 3 before dividing by 6 rounds to the nearest tenth: 64 rolls give 643 / 6 = 107, shown
  // as 10.7.
  const std::int64_t tenths = (rolls * 10 + 3) / 6;  // rolls / 6 to one decimal
  return line + "  sixes expected " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

MatchHistoryScreen* MatchHistoryScreen::find(World& world) { return world.single<CurrentHistory>().screen.get(); }

void MatchHistoryScreen::Awake() { world().single<CurrentHistory>().screen = this; }

void MatchHistoryScreen::OnEnable() { Refresh(); }

void MatchHistoryScreen::Refresh() {
  page_ = 0;
  // Dropping the old history before draw() hides its rows while the request runs, so none can be
  // opened.
  history_.reset();
  setText(status, "Loading your matches...");
  draw();
  // The reply can come after the screen is gone, so the callback holds a Ref and checks it instead
  // of using this.
  Ref<MatchHistoryScreen> self(this);
  fetchMatchHistory(world(), [self](std::optional<MatchHistory> history, std::string error) {
    if (MatchHistoryScreen* screen = self.get()) screen->showHistory(std::move(history), error);
  });
}

void MatchHistoryScreen::showHistory(std::optional<MatchHistory> history, const std::string& error) {
  history_ = std::move(history);
  page_ = 0;
  // No history means the request failed, and the status line shows its error; an empty history is
  // a valid reply.
  if (!history_) setText(status, error);
  else if (history_->matches.empty()) setText(status, "No refereed match yet: play one and it shows here");
  else setText(status, "Your last " + std::to_string(history_->matches.size()) + " matches: tap one to watch it");
  draw();
}

void MatchHistoryScreen::NextPage() {
  // Moves on only if the next page has a match: with 13 matches, page 1 passes (12 < 13) and page
  // 2 stops (18).
  if (history_ && (page_ + 1) * kHistoryRowsPerPage < static_cast<int>(history_->matches.size())) ++page_;
  draw();
}

void MatchHistoryScreen::PreviousPage() {
  if (page_ > 0) --page_;
  draw();
}

void MatchHistoryScreen::OpenRow(int row) {
  // opening_ ignores further taps until the record's reply arrives, so one replay is requested at
  // a time.
  if (!history_ || opening_) return;
  const std::size_t index = static_cast<std::size_t>(page_ * kHistoryRowsPerPage + row);
  if (index >= history_->matches.size()) return;
  opening_ = true;
  setText(status, "Opening the replay...");
  Ref<MatchHistoryScreen> self(this);
  // Kept apart from self because the replay opens even if the screen has gone by then.
  World* home = &world();
  fetchOwnRecord(world(), history_->matches[index].id, [self, home](std::optional<replay::MatchReplay> record, std::string error) {
    MatchHistoryScreen* screen = self.get();
    // Cleared on success and failure alike; otherwise the rows would stay dead after a failed
    // request.
    if (screen) screen->opening_ = false;
    if (!record) {
      if (screen) setText(screen->status, error);
      return;
    }
    openReplay(*home, std::move(*record), kMenuScene);
  });
}

void MatchHistoryScreen::draw() {
  const std::string self = services(world()).backend ? services(world()).backend->loggedInAccount() : std::string();
  for (int r = 0; r < kHistoryRowsPerPage; ++r) {
    GameObject* row = rows[static_cast<std::size_t>(r)].get();
    if (!row) continue;
    // Row 2 of page 1 is match 8; rows past the last match are hidden, and without a history all
    // are.
    const std::size_t index = static_cast<std::size_t>(page_ * kHistoryRowsPerPage + r);
    const bool shown = history_ && index < history_->matches.size();
    row->SetActive(shown);
    if (shown) setText(rows[static_cast<std::size_t>(r)], historyLine(history_->matches[index], self));
  }
  if (GameObject* f = faces.get()) f->SetActive(history_.has_value());
  if (history_) setText(faces, facesLine(history_->faces));
  const int count = history_ ? static_cast<int>(history_->matches.size()) : 0;
  if (GameObject* p = previousPage.get()) p->SetActive(page_ > 0);
  if (GameObject* n = nextPage.get()) n->SetActive((page_ + 1) * kHistoryRowsPerPage < count);
}

}  // namespace quorvana
