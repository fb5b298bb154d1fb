/*
 * Turns each change to the local player's record into a queue entry and sends the entries to the
 * backend one after another. enqueue starts sendNext unless a request is out or a retry is timed.
 * The backend's answer returns through finished, which either times a retry of the same entry or
 * removes it, runs its callback and sends the next. An answer whose flight number is no longer
 * current is ignored.
 */
#include "online/PlayerDataSync.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {

PlayerDataSync& PlayerDataSync::of(World& world) {
  if (GameObject* object = world.findEvenInactive(kObjectName))
    if (auto* sync = object->GetComponent<PlayerDataSync>(); sync && !sync->isBeingDestroyed()) return *sync;
  GameObject& object = world.createObject(kObjectName);
  world.dontDestroyOnLoad(object);
  auto& sync = object.AddComponent<PlayerDataSync>();
  // Not owned by the registry of singles: the object owns the component.
  world.setSingle<PlayerDataWriter>(std::shared_ptr<PlayerDataWriter>(std::shared_ptr<void>(), &sync));
  return sync;
}

void PlayerDataSync::Awake() { world().dontDestroyOnLoad(gameObject()); }

void PlayerDataSync::OnDestroy() {
  // Cleared only while it still points here: of() may already have registered a successor, which
  // must stay.
  if (world().singleOrNull<PlayerDataWriter>() == this) world().setSingle<PlayerDataWriter>(nullptr);
}

MyPlayerData& PlayerDataSync::record() const { return GameManager::Instance(world()).myPlayerData; }

// Patches the copy before the ownership check, so another player's record changes locally but is
// not sent. Keys the copy lacks are not added to it, yet they still go to the backend.
void PlayerDataSync::write(MyPlayerData& target, const UserData& changes) {
  if (target.data)
    for (const auto& [key, value] : changes)
      if (auto it = target.data->find(key); it != target.data->end()) it->second.Value = value;
  if (&target != &record()) {
    // Only the local player's own record is written to the backend.
    log().write("Data update refused: not the local player's record");
    return;
  }
  if (!changes.empty()) enqueue({Entry::Kind::Data, changes, 0, account_});
}

void PlayerDataSync::addCoinsOnce(int amount, const std::string& transactionId, const std::string& receipt,
                                  std::function<void(BackendResult, CoinChange)> done) {
  if (!record().hasKey(MyPlayerData::CoinsKey)) {
    log().write("Data update refused: the record has not loaded Coins");
    if (done) done({false, "the record has not loaded Coins", "not_loaded", true}, {});
    return;
  }
  Entry entry{Entry::Kind::OnceCoins, {}, amount, account_};
  entry.transactionId = transactionId;
  entry.receipt = receipt;
  entry.onceDone = std::move(done);
  enqueue(std::move(entry));
}

void PlayerDataSync::claimReward(const std::string& kind, const std::string& proof,
                                 std::function<void(BackendResult, CoinChange)> done) {
  Entry entry{Entry::Kind::OnceCoins, {}, 0, account_};
  entry.reward = kind;
  entry.transactionId = proof;
  entry.onceDone = std::move(done);
  enqueue(std::move(entry));
}

void PlayerDataSync::dropQueued(const std::string& why) {
  // Moved out first, so a callback that queues a new change does not alter the list being walked.
  auto dropped = std::move(queue_);
  queue_.clear();
  for (auto& entry : dropped)
    if (entry.onceDone) entry.onceDone({false, why, "dropped", true}, {});
}

void PlayerDataSync::setAccount(const std::string& accountId) {
  if (accountId == account_) return;
  if (!queue_.empty()) log().write("Dropped " + std::to_string(queue_.size()) + " data writes of another account");
  dropQueued("dropped: another account logged in");
  inFlight_ = false;
  // If flight 5 is out, the counter becomes 6 and the late answer of 5 no longer reaches finished,
  // which would pop an entry of the new account.
  ++flightId_;
  // A retry timer left over would make enqueue hold the new account's first write until it fired.
  CancelInvoke("SendNext");
  backoff_.reset();
  account_ = accountId;
  notifyIdle();
}

void PlayerDataSync::whenIdle(std::function<void()> ready) {
  // An entry in flight stays in queue_ until finished removes it, so an empty queue also means
  // that no answer is still awaited.
  if (idle()) {
    ready();
    return;
  }
  idleWaiters_.push_back(std::move(ready));
}

void PlayerDataSync::notifyIdle() {
  if (!idle() || idleWaiters_.empty()) return;
  auto waiters = std::move(idleWaiters_);
  idleWaiters_.clear();
  for (auto& ready : waiters) ready();
}

void PlayerDataSync::enqueue(Entry entry) {
  queue_.push_back(std::move(entry));
  if (!inFlight_ && !IsInvoking("SendNext")) sendNext();
}

void PlayerDataSync::sendNext() {
  if (inFlight_ || queue_.empty()) return;
  auto backend = services(world()).backend;
  if (!backend) {
    log().write("Data updated error no backend");
    dropQueued("no backend");
    notifyIdle();
    return;
  }
  inFlight_ = true;
  const std::uint64_t flight = ++flightId_;
  Ref<PlayerDataSync> self(this);
  // The entry stays at the front until it is answered, so a retry sends the same one and keeps the
  // order.
  const Entry& entry = queue_.front();
  if (entry.kind == Entry::Kind::Data) {
    backend->updateUserData(entry.data, [self, flight](BackendResult result) {
      if (PlayerDataSync* sync = self.get(); sync && sync->flightId_ == flight) sync->finished(result.ok, result, 0, false);
    });
  } else {
    auto answer = [self, flight](BackendResult result, CoinChange change) {
      PlayerDataSync* sync = self.get();
      if (!sync || sync->flightId_ != flight) return;
      sync->onceApplied_ = change.applied;
      sync->finished(result.ok, result, change.coins, true);
    };
    // A receipt wins over an amount: addCoinsOnce(500, "t1", "r1", ...) redeems r1 and sends
    // neither 500 nor t1.
    if (!entry.reward.empty()) backend->claimReward(entry.reward, entry.transactionId, answer);
    else if (!entry.receipt.empty()) backend->redeemReceipt(entry.receipt, answer);
    else backend->addCoinsOnce(entry.amount, entry.transactionId, answer);
  }
}

void PlayerDataSync::finished(bool ok, const BackendResult& result, int coins, bool hasCoins) {
  WorldScope scope(world());
  inFlight_ = false;
  // No answer: the entry keeps its place and its callback stays silent. A refusal by the server
  // falls through and is removed without a retry.
  if (!ok && result.transport) {
    const double delay = backoff_.next();
    log().write("Data update found no answer, again in " + std::to_string(delay) + " s: " + result.error);
    Invoke("SendNext", delay, [this] { sendNext(); });
    return;
  }
  backoff_.reset();
  Entry done = std::move(queue_.front());
  queue_.pop_front();
  if (!ok) {
    log().write("Data updated error " + result.error);
  } else {
    log().write("Data updated successfull ");
    if (hasCoins && done.account == account_) {
      // The server's balance after the change it booked.
      MyPlayerData& mine = record();
      if (mine.hasKey(MyPlayerData::CoinsKey)) mine.adoptServerValue(MyPlayerData::CoinsKey, std::to_string(coins));
    }
  }
  // Runs after the pop, so a callback may queue another change; enqueue then starts the next
  // request itself, and the sendNext below finds it in flight and returns.
  if (done.onceDone) done.onceDone(result, CoinChange{coins, ok && onceApplied_});
  onceApplied_ = false;
  if (!queue_.empty()) {
    sendNext();
    return;
  }
  notifyIdle();
}

}  // namespace quorvana
