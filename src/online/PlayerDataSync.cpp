#include "online/PlayerDataSync.h"

#include <charconv>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {

constexpr int kMaxConflicts = 100;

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
  if (world().singleOrNull<PlayerDataWriter>() == this) world().setSingle<PlayerDataWriter>(nullptr);
}

bool PlayerDataSync::isComputedKey(const std::string& key) {
  return key == MyPlayerData::CoinsKey || key == MyPlayerData::TotalEarningsKey || key == MyPlayerData::GamesPlayedKey ||
         key == MyPlayerData::TwoPlayerWinsKey || key == MyPlayerData::FourPlayerWinsKey || key == MyPlayerData::ChatsKey ||
         key == MyPlayerData::EmojiKey;
}

MyPlayerData& PlayerDataSync::record() const { return GameManager::Instance(world()).myPlayerData; }

namespace {

std::optional<long long> numberOf(const std::string& text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void PlayerDataSync::write(MyPlayerData& target, const UserData& changes) {
  UserData plain, computed;
  std::map<std::string, long long> deltas;
  int coinChange = 0;
  bool coins = false;
  for (const auto& [key, value] : changes) {
    if (isComputedKey(key) && !target.hasKey(key)) {
      log().write("Data update refused: the record has not loaded " + key);
      continue;
    }
    if (isComputedKey(key) && key != MyPlayerData::CoinsKey) {
      const auto before = numberOf((*target.data)[key].Value);
      const auto after = numberOf(value);
      if (before && after) {
        if (*after != *before) {
          deltas[key] = *after - *before;
          computed[key] = value;
        }
        (*target.data)[key].Value = value;
        continue;
      }
    }
    if (key == MyPlayerData::CoinsKey) {
      const int before = target.GetCoins();
      int after = 0;
      try {
        after = std::stoi(value);
      } catch (...) {
        log().write("Data update refused: Coins is not a number");
        continue;
      }
      coinChange = after - before;
      coins = true;
    }
    if (target.data) {
      auto it = target.data->find(key);
      if (it != target.data->end()) it->second.Value = value;
    }
    if (key != MyPlayerData::CoinsKey) plain[key] = value;
  }
  if (&target != &record()) {
    // Only the local player's own record is written to the backend.
    log().write("Data update refused: not the local player's record");
    return;
  }
  if (!plain.empty() || !deltas.empty()) {
    Entry entry{Entry::Kind::Data, std::move(plain), 0, account_};
    entry.deltas = std::move(deltas);
    entry.computed = std::move(computed);
    enqueue(std::move(entry));
  }
  if (coins && coinChange != 0) enqueue({Entry::Kind::AddCoins, {}, coinChange, account_});
}

void PlayerDataSync::writeInitial(const UserData& values) {
  MyPlayerData& mine = record();
  if (mine.data)
    for (const auto& [key, value] : values)
      if (auto it = mine.data->find(key); it != mine.data->end()) it->second.Value = value;
  enqueue({Entry::Kind::Data, values, 0, account_});
}

void PlayerDataSync::addCoins(int amount) {
  MyPlayerData& mine = record();
  if (!mine.hasKey(MyPlayerData::CoinsKey)) {
    log().write("Data update refused: the record has not loaded Coins");
    return;
  }
  (*mine.data)[MyPlayerData::CoinsKey].Value = std::to_string(mine.GetCoins() + amount);
  if (amount != 0) enqueue({Entry::Kind::AddCoins, {}, amount, account_});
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
  auto dropped = std::move(queue_);
  queue_.clear();
  for (auto& entry : dropped)
    if (entry.onceDone) entry.onceDone({false, why, "dropped", true}, {});
}

void PlayerDataSync::setCoins(int coins) {
  MyPlayerData& mine = record();
  if (!mine.hasKey(MyPlayerData::CoinsKey)) {
    log().write("Data update refused: the record has not loaded Coins");
    return;
  }
  (*mine.data)[MyPlayerData::CoinsKey].Value = std::to_string(coins);
  enqueue({Entry::Kind::Data, {{MyPlayerData::CoinsKey, std::to_string(coins)}}, 0, account_});
}

void PlayerDataSync::setAccount(const std::string& accountId) {
  if (accountId == account_) return;
  if (!queue_.empty()) log().write("Dropped " + std::to_string(queue_.size()) + " data writes of another account");
  dropQueued("dropped: another account logged in");
  inFlight_ = false;
  ++flightId_;
  CancelInvoke("SendNext");
  backoff_.reset();
  account_ = accountId;
  notifyIdle();
}

void PlayerDataSync::release() {
  if (holds_ > 0) --holds_;
  notifyIdle();
}

void PlayerDataSync::whenIdle(std::function<void()> ready) {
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
  const Entry& entry = queue_.front();
  if (entry.kind == Entry::Kind::Data && !entry.deltas.empty()) {
    sendChanges(flight);
  } else if (entry.kind == Entry::Kind::Data) {
    backend->updateUserData(entry.data, [self, flight](BackendResult result) {
      if (PlayerDataSync* sync = self.get(); sync && sync->flightId_ == flight) sync->finished(result.ok, result, 0, false);
    });
  } else if (entry.kind == Entry::Kind::AddCoins) {
    backend->addCoins(entry.amount, [self, flight](BackendResult result, int coins) {
      if (PlayerDataSync* sync = self.get(); sync && sync->flightId_ == flight) sync->finished(result.ok, result, coins, true);
    });
  } else {
    auto answer = [self, flight](BackendResult result, CoinChange change) {
      PlayerDataSync* sync = self.get();
      if (!sync || sync->flightId_ != flight) return;
      sync->onceApplied_ = change.applied;
      sync->finished(result.ok, result, change.coins, true);
    };
    if (!entry.reward.empty()) backend->claimReward(entry.reward, entry.transactionId, answer);
    else if (!entry.receipt.empty()) backend->redeemReceipt(entry.receipt, answer);
    else backend->addCoinsOnce(entry.amount, entry.transactionId, answer);
  }
}

void PlayerDataSync::sendChanges(std::uint64_t flight) {
  auto backend = services(world()).backend;
  if (!backend || queue_.empty()) return;
  std::vector<std::string> keys;
  for (const auto& [key, delta] : queue_.front().deltas) keys.push_back(key);
  Ref<PlayerDataSync> self(this);
  backend->getOwnDataVersions(keys, [self, flight, backend](BackendResult result, VersionedData fresh) {
    PlayerDataSync* sync = self.get();
    if (!sync || sync->flightId_ != flight || sync->queue_.empty()) return;
    Entry& entry = sync->queue_.front();
    UserData data = entry.data;
    ExpectedVersions expected;
    if (!result.ok && result.code == "unsupported") {
      // A backend without versions: the values as computed here, as before.
      for (const auto& [key, value] : entry.computed) data[key] = value;
      backend->updateUserData(data, [self, flight](BackendResult answer) {
        if (PlayerDataSync* s = self.get(); s && s->flightId_ == flight) s->finished(answer.ok, answer, 0, false);
      });
      return;
    }
    if (!result.ok) return sync->finished(false, result, 0, false);
    for (const auto& [key, delta] : entry.deltas) {
      const auto found = fresh.find(key);
      const auto base = found == fresh.end() ? std::optional<long long>(0) : numberOf(found->second.value);
      if (!base) {
        sync->log().write("Data update refused: the stored " + key + " is not a number");
        return sync->finished(false, BackendResult{false, key + " is not a number", "not_a_number"}, 0, false);
      }
      data[key] = std::to_string(*base + delta);
      expected[key] = found == fresh.end() ? 0 : found->second.version;
    }
    backend->updateUserDataIf(data, expected, [self, flight, data](BackendResult answer) {
      PlayerDataSync* s = self.get();
      if (!s || s->flightId_ != flight || s->queue_.empty()) return;
      WorldScope scope(s->world());
      if (!answer.ok && answer.code == "version_conflict") {
        // Another device wrote first: read again and apply the change to what it wrote.
        Entry& contended = s->queue_.front();
        if (++contended.conflicts <= kMaxConflicts) return s->sendChanges(flight);
        // A device that keeps winning is ahead by a round trip each time, so the change is kept
        // and tried again after a pause (like a lost answer): dropping it would lose a game.
        contended.conflicts = 0;
        s->log().write("Data update lost " + std::to_string(kMaxConflicts) + " races in a row, again after a pause");
        BackendResult pause = answer;
        pause.transport = true;
        return s->finished(false, pause, 0, false);
      }
      if (answer.ok) s->changesWritten(data);
      s->finished(answer.ok, answer, 0, false);
    });
  });
}

void PlayerDataSync::changesWritten(const UserData& written) {
  if (queue_.empty() || queue_.front().account != account_) return;
  MyPlayerData& mine = record();
  if (!mine.data) return;
  // The backend's value now, plus the changes still queued behind it, which the local value
  // already holds.
  for (const auto& [key, delta] : queue_.front().deltas) {
    long long value = numberOf(written.at(key)).value_or(0);
    for (std::size_t i = 1; i < queue_.size(); ++i)
      if (auto it = queue_[i].deltas.find(key); it != queue_[i].deltas.end()) value += it->second;
    if (auto it = mine.data->find(key); it != mine.data->end()) it->second.Value = std::to_string(value);
  }
}

void PlayerDataSync::finished(bool ok, const BackendResult& result, int coins, bool hasCoins) {
  WorldScope scope(world());
  inFlight_ = false;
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
      // The backend's balance after this change, plus the changes still queued behind it,
      // which the local value already holds.
      // A balance set later (the wallet's) already stands locally and wins at the backend.
      int queuedChange = 0;
      bool setLater = false;
      for (const Entry& later : queue_) {
        if (later.kind == Entry::Kind::AddCoins) queuedChange += later.amount;
        if (later.kind == Entry::Kind::Data && later.data.count(MyPlayerData::CoinsKey)) setLater = true;
      }
      MyPlayerData& mine = record();
      if (!setLater && mine.hasKey(MyPlayerData::CoinsKey))
        (*mine.data)[MyPlayerData::CoinsKey].Value = std::to_string(coins + queuedChange);
    }
  }
  if (done.onceDone) done.onceDone(result, CoinChange{coins, ok && onceApplied_});
  onceApplied_ = false;
  if (!queue_.empty()) {
    sendNext();
    return;
  }
  notifyIdle();
}

}  // namespace quorvana
