#pragma once
// The books of refereed matches on the network server: when a room's referee starts a match the
// humans' stakes are taken, when it ends the prizes are paid from its finishing order, and a
// room found dead with its match unfinished gets the stakes back (server/backend/MatchBooks.h
// books each once per match and account). A booking waits for the database, so it runs on a
// thread of its own, in the order the rooms asked; the room's loop only posts and later gets
// the figures to show, as events from the server (sender 0):
//   65 StakeBooked  to each staked human: "stake;coins;first;second" (his balance after, the
//                   prizes of places 1 and 2)
//   66 PrizeBooked  to each staked human still in the room: "prize;coins;match;code" (the
//                   match's reference in the books and the claim code the wallet pays his prize
//                   against, "" without a prize or a wallet; the wallet's win report names both)
//   67 StakeRefused to every member: "account;reason" — the match goes on without stakes
// A device that sends one of these codes is refused: only the server books.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/backend/MatchBooks.h"
#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"
#include "server/net/WorkerPool.h"

namespace quorvana::server::net {

inline constexpr int kStakeBooked = 65;
inline constexpr int kPrizeBooked = 66;
inline constexpr int kStakeRefused = 67;
bool bookingCode(int code);

// The stake and kind of a room's match from its properties: a private room ("pc", the
// code dialog's rooms) or a public one whose "m" ends in the stake ("ClassicTwoPlayer500").
struct RoomStake {
  std::int64_t stake = 0;
  bool privateRoom = false;
};
RoomStake roomStake(const rooms::Room& room);

// What the books made of a match: the stake taken and the prizes of places 1 and 2, all 0
// for a match that went on free (a stake refused, or the stakes given back).
struct BookedFigures {
  std::int64_t stake = 0;
  std::int64_t first = 0;
  std::int64_t second = 0;
};
// Told the figures once the books decided them, on the booking thread.
using BookedThen = std::function<void(const BookedFigures&)>;

class MatchBookingDesk {
 public:
  explicit MatchBookingDesk(MatchBooks& books);

  // A fresh id for the books: unique on this node across restarts (a random run id and a count).
  std::string nextMatchId();

  // The figures go to the room's members (when the room still stands).
  void started(const std::weak_ptr<RoomHost>& host, const std::string& room, MatchStart match, Metrics& metrics);
  void finished(const std::weak_ptr<RoomHost>& host, const std::string& room, MatchStart match,
                std::vector<std::string> order, Metrics& metrics, BookedThen then = {});
  // The server stops with the match unfinished: the stakes go back.
  void abandoned(MatchStart match, BookedThen then = {});

  // The server stops: from now on a match that ends was lost, not won.
  void stop() { stopping_ = true; }
  bool stopping() const { return stopping_; }
  // After the room loops stopped: runs what is queued (up to `deadline`), then returns the
  // stakes of every match whose end never came. What is still unbooked then is returned by
  // the next start's recovery.
  bool drain(std::chrono::steady_clock::time_point deadline);

 private:
  void submit(const std::string& what, const MatchStart& match, std::function<void()> job);

  MatchBooks& books_;
  std::string runId_;
  std::atomic<std::uint64_t> matches_{0};
  std::set<std::string> unstaked_;  // worker thread only: matches that go on without stakes
  std::atomic<bool> stopping_{false};
  std::mutex openMutex_;
  std::set<std::string> open_;  // started, their end not yet posted
  WorkerPool worker_{1, 1 << 16};
};

}  // namespace quorvana::server::net
