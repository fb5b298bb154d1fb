#pragma once
// The match history of the profile: the player's last 50 refereed matches (date, variant,
// stake, place, prize, the other players), a page of them at a time, and the lifetime count
// of every face he rolled with the sixes to expect. A tap on a match opens its replay; BACK
// there comes back to the menu. What the server answers is read here; the server keeps it.
#include <array>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "replay/RecordRequests.h"

namespace quorvana {

inline constexpr int kHistoryRowsPerPage = 6;

class MatchHistoryScreen : public Cloneable<MatchHistoryScreen> {
 public:
  static MatchHistoryScreen* find(World& world);

  // Set up by the scene: each row's button (with a Text child "Label"), the status line, the
  // lifetime faces line, the page buttons.
  std::array<ObjectHandle, kHistoryRowsPerPage> rows;
  ObjectHandle status, faces, previousPage, nextPage;

  void Awake() override;
  void OnEnable() override;

  // Asks the server again and shows the first page.
  void Refresh();
  void NextPage();
  void PreviousPage();
  // Opens the replay of the row's match.
  void OpenRow(int row);
  // Shows a reply (tests, and Refresh's answer).
  void showHistory(std::optional<MatchHistory> history, const std::string& error);

  const std::optional<MatchHistory>& history() const { return history_; }
  int page() const { return page_; }

 private:
  void draw();

  std::optional<MatchHistory> history_;
  int page_ = 0;
  bool opening_ = false;
};

// One line of the history: "05 Jan 14:02  Classic  stake 500  1st  +1 000  vs Ann, CPU".
std::string historyLine(const HistoryEntry& entry, const std::string& self);
// The lifetime faces: "Your dice: 1:12 2:9 3:11 4:10 5:8 6:14 - sixes expected 10.7".
std::string facesLine(const std::array<std::int64_t, 6>& faces);

}  // namespace quorvana
