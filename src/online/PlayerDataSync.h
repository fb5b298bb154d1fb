#pragma once
// The local player's record writes, in order and one at a time. Every UpdateUserData of the
// device comes here (it is the world's PlayerDataWriter while it exists):
//   * only values the player owns go out (name, avatar, login keys ...): the coins, counters
//     and packs are the server's, which MyPlayerData::UpdateUserData leaves out already; the
//     device shows the figures the server answers (a stake, a prize, a purchase, a reward);
//   * the local copy is patched at once (keys it holds), as before;
//   * a coin change the server books once (a store receipt, a reward) waits in the same queue,
//     and the balance it answers replaces the local value;
//   * a write that found no answer is sent again (1 s, doubling to 30 s) before the next one,
//     and a reload of the record waits until the queue is empty (whenIdle).
// It lives on its own object kept across scene loads, so a write survives the return to the
// login scene after a lost connection.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/Backoff.h"
#include "platform/core/Component.h"
#include "platform/services/BackendService.h"
#include "state/PlayerDataWriter.h"

namespace quorvana {

class MyPlayerData;

class PlayerDataSync : public Component, public PlayerDataWriter {
 public:
  static constexpr const char* kObjectName = "PlayerDataSync";

  // The world's sync, made (on an object kept across loads) on first use.
  static PlayerDataSync& of(World& world);

  void Awake() override;
  void OnDestroy() override;

  // ---- PlayerDataWriter
  void write(MyPlayerData& record, const UserData& changes) override;

  // A coin change the backend applies at most once: redeeming a store `receipt` (for the
  // amount the server knows) or `amount` tagged with `transactionId`. It waits in the queue
  // like every coin change; the local value is left alone until the answer (which may be
  // "applied before") and then follows the backend's balance. `done` hears the answer, or a
  // failure marked transport when the write is dropped (another account, no backend).
  void addCoinsOnce(int amount, const std::string& transactionId, const std::string& receipt,
                    std::function<void(BackendResult, CoinChange)> done);

  // A reward the server pays once ("share", "link", or "video" for the view `proof`), queued
  // like every coin change; the local coins follow the server's balance in the answer.
  void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done);

  // The account the queue writes for. Another account drops what is still queued (and
  // ignores the answer of a write in flight): a previous user's write never reaches the next.
  void setAccount(const std::string& accountId);
  const std::string& account() const { return account_; }

  // Calls `ready` once nothing is queued or in flight: at once when that is so now.
  void whenIdle(std::function<void()> ready);
  bool idle() const { return queue_.empty(); }
  std::size_t queued() const { return queue_.size(); }

 private:
  struct Entry {
    enum class Kind { Data, OnceCoins };
    Kind kind = Kind::Data;
    UserData data;
    int amount = 0;
    std::string account;
    std::string transactionId, receipt;  // OnceCoins
    std::string reward;                  // OnceCoins claiming a reward: its kind; transactionId is its proof
    std::function<void(BackendResult, CoinChange)> onceDone;
  };

  void enqueue(Entry entry);
  void sendNext();
  void finished(bool ok, const BackendResult& result, int coins, bool hasCoins);
  // Empties the queue, telling every once-only change why it was dropped.
  void dropQueued(const std::string& why);
  void notifyIdle();
  MyPlayerData& record() const;

  std::deque<Entry> queue_;  // the front is in flight while inFlight_
  bool inFlight_ = false;
  bool onceApplied_ = false;  // the answer of the once-only change in flight
  std::uint64_t flightId_ = 0;  // answers of a dropped flight are ignored
  Backoff backoff_;
  std::string account_;
  std::vector<std::function<void()>> idleWaiters_;
};

}  // namespace quorvana
