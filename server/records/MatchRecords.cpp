/*
 * Stands between the endpoints and the record store, deciding who may open a match and turning
 * stored bytes back into a replay. Opening one's own match checks the seats first, opening by code
 * resolves the code to an id, and both then go through the same read. Sharing makes the same seat
 * check before it asks the store for a code.
 */
#include "server/records/MatchRecords.h"

#include <sodium.h>

#include <algorithm>

#include "replay/ReplayCodec.h"

namespace quorvana::server::records {
namespace {

// 32 letters and digits, none that reads like another (no 0, O, 1, I): 5 bits a character.
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// A computer seat never counts, even if its account text equals the player's.
bool tookPart(const StoredMatch& match, const std::string& account) {
  return std::any_of(match.seats.begin(), match.seats.end(),
                     [&](const StoredSeat& seat) { return !seat.computer && seat.account == account; });
}

}  // namespace

std::int64_t MatchRecords::keep(const replay::MatchReplay& record, std::int64_t endedAt) {
  return store_->save(record, replay::encodeCompact(record), endedAt);
}

// The outcome stays Unknown when the store has no such record; bytes that do not decode give
// Damaged, with the decoder's reason in `why`.
OpenedRecord MatchRecords::read(std::int64_t id) {
  OpenedRecord opened;
  opened.id = id;
  const auto bytes = store_->compactRecord(id);
  if (!bytes) return opened;
  opened.record = replay::decodeCompact(*bytes, opened.why);
  opened.outcome = opened.record ? OpenedRecord::Outcome::Found : OpenedRecord::Outcome::Damaged;
  return opened;
}

OpenedRecord MatchRecords::openOwn(const std::string& account, std::int64_t id) {
  const auto match = store_->match(id);
  if (!match) return OpenedRecord{OpenedRecord::Outcome::Unknown, id, std::nullopt, {}};
  if (!tookPart(*match, account)) return OpenedRecord{OpenedRecord::Outcome::NotYours, id, std::nullopt, {}};
  return read(id);
}

// A malformed code and one that opens nothing give the same Unknown, with id 0.
OpenedRecord MatchRecords::openShared(const std::string& code) {
  if (!wellFormedShareCode(code)) return OpenedRecord{};
  const auto id = store_->matchOfShareCode(code);
  if (!id) return OpenedRecord{};
  return read(*id);
}

OpenedRecord::Outcome MatchRecords::share(const std::string& account, std::int64_t id, std::string& code) {
  const auto match = store_->match(id);
  if (!match) return OpenedRecord::Outcome::Unknown;
  if (!tookPart(*match, account)) return OpenedRecord::Outcome::NotYours;
  // A new code is drawn on each call but is only a proposal: the store keeps one set earlier and
  // returns the one that holds. `code` is left untouched on the refusals above.
  code = store_->setShareCode(id, newShareCode());
  return OpenedRecord::Outcome::Found;
}

std::string MatchRecords::newShareCode() {
  std::string code;
  for (std::size_t i = 0; i < kShareCodeLength; ++i)
    code += kCodeAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kCodeAlphabet.size()))];
  return code;
}

// Case matters: the alphabet has capitals only, so a code typed in small letters is refused, not
// converted.
bool MatchRecords::wellFormedShareCode(const std::string& code) {
  return code.size() == kShareCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return kCodeAlphabet.find(c) != std::string_view::npos; });
}

}  // namespace quorvana::server::records
