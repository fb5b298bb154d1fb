/*
 * Gathers one match's dice as text events arrive and judges them at the end. matchStarted empties
 * the record, draw appends in arrival order, and reveal fills in the seeds and runs verify over
 * the whole record. Draws are checked for form only until then, so a wrong value shows up in the
 * verdict, not in draw's result.
 */
#include "fairdice/DiceLedger.h"

#include <charconv>

namespace quorvana::fairdice {
namespace {

// The leading decimal number of `text` and the rest after its ";" (empty at the end).
bool take(std::string_view& text, std::int64_t& value) {
  const std::size_t end = text.find(';');
  const std::string_view field = text.substr(0, end);
  const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be a number: "4x" or "" fails and leaves `text` as it was.
  if (field.empty() || error != std::errc{} || ptr != field.data() + field.size()) return false;
  text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  return true;
}

}  // namespace

void DiceLedger::matchStarted(std::string room, std::string matchId, std::string commitment) {
  record_ = MatchRecord{};
  record_.room = std::move(room);
  record_.matchId = std::move(matchId);
  record_.commitment = std::move(commitment);
  commitmentFirst_ = false;
  verdict_.reset();
}

bool DiceLedger::draw(int faces, std::string_view text) {
  std::int64_t value = 0, seat = 0, n = 0;
  if (!take(text, value) || !take(text, seat) || !take(text, n) || value < 1 || value > faces || n < 1) return false;
  if (record_.draws.empty()) commitmentFirst_ = !record_.commitment.empty();
  record_.draws.push_back(RecordedDraw{static_cast<std::uint64_t>(n), faces, static_cast<int>(value), static_cast<int>(seat)});
  return true;
}

bool DiceLedger::reveal(std::string_view text) {
  const std::size_t split = text.find(';');
  if (split == std::string_view::npos) return false;
  record_.seed = std::string(text.substr(0, split));
  record_.clientSeeds.clear();
  std::string_view seeds = text.substr(split + 1);
  // "aa,bb" gives two seeds and an empty list gives none; an empty entry, as in "aa,,bb", is kept,
  // and verify then rejects it.
  while (!seeds.empty()) {
    const std::size_t end = seeds.find(',');
    record_.clientSeeds.emplace_back(seeds.substr(0, end));
    seeds = end == std::string_view::npos ? std::string_view{} : seeds.substr(end + 1);
  }
  verdict_ = verify(record_);
  return true;
}

}  // namespace quorvana::fairdice
