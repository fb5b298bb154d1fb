/*
 * Packs a match record into a compact byte string and reads it back. encodeCompact has body lay
 * the fields out through Writer, then puts a four-byte header before either the raw body or its
 * deflated form. decodeCompact checks that header, inflates if needed, and hands the body to
 * readBody, which takes the fields through Reader in the same order. Fields carry no tags, so body
 * and readBody must change together, and a changed layout needs a new kVersion to tell old records
 * apart.
 */
#include "replay/ReplayCodec.h"

#include <zlib.h>

#include "fairdice/HexBytes.h"
#include "replay/StepRules.h"

namespace quorvana::replay {
namespace {

constexpr char kMagic[2] = {'Q', 'R'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kRaw = 0, kDeflated = 1;
// A record inflates to at most this: a match of many hours stays far below it.
constexpr std::size_t kMaxInflated = 1 << 20;

class Writer {
 public:
  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 is written
  // as AC 02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<std::uint8_t>(v));
  }
  void text(const std::string& s) {
    varint(s.size());
    out_ += s;
  }
  // Hex digits as their bytes (half the size); any other text as it is, marked.
  void hex(const std::string& s) {
    // The leading byte tells the reader which form follows, 0 for raw bytes and 1 for plain text.
    if (auto bytes = fairdice::fromHex(s)) {
      byte(0);
      varint(bytes->size());
      out_.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else {
      byte(1);
      text(s);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads the fields in sequence and remembers failure: the first fault stays in why, and reading
// past the end gives 0. Callers can therefore read several fields in a row and test failed()
// afterwards, but must test it before trusting a count. pos_ never passes the end of in_.
class Reader {
 public:
  Reader(std::string_view in, std::string& why) : in_(in), why_(why) {}
  bool failed() const { return failed_; }
  bool fail(const std::string& what) {
    if (!failed_) why_ = what;
    failed_ = true;
    return false;
  }
  std::uint8_t byte() {
    if (pos_ >= in_.size()) return fail("the record ends early"), 0;
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Ten groups of seven bits are enough for 64 bits, so a number still unfinished after ten
    // bytes is refused.
    for (int shift = 0; shift < 64 && !failed_; shift += 7) {
      const std::uint8_t b = byte();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return fail("a number in the record is too long"), 0;
  }
  std::string text(std::size_t limit) {
    const std::uint64_t size = varint();
    // The size is compared with the bytes left rather than added to pos_, since a huge size could
    // overflow the sum.
    if (failed_ || size > limit || size > in_.size() - pos_) return fail("a text in the record is too long"), std::string();
    std::string s(in_.substr(pos_, size));
    pos_ += size;
    return s;
  }
  std::string hex() {
    const std::uint8_t kind = byte();
    // The limit counts stored bytes, so the raw form can give up to 512 hex digits.
    std::string raw = text(256);
    if (kind == 1 || failed_) return raw;
    return fairdice::toHex(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::string& why_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

std::string body(const MatchReplay& r) {
  Writer w;
  w.byte(static_cast<std::uint8_t>(r.variant));
  w.byte(static_cast<std::uint8_t>(r.first));
  w.byte(r.privateRoom ? 1 : 0);
  w.varint(static_cast<std::uint64_t>(r.stake));
  w.varint(static_cast<std::uint64_t>(r.startedAt));
  w.text(r.room);
  w.text(r.matchId);
  w.hex(r.commitment);
  w.hex(r.seed);
  w.byte(static_cast<std::uint8_t>(r.seats.size()));
  for (const ReplaySeat& seat : r.seats) {
    w.text(seat.name);
    // The lowest bit marks a computer and the corner sits above it: a computer on corner 2 is 1 |
    // 4 = 5.
    w.byte(static_cast<std::uint8_t>((seat.computer ? 1 : 0) | seat.corner << 1));
    w.byte(static_cast<std::uint8_t>(seat.place));
    w.varint(static_cast<std::uint64_t>(seat.prize));
  }
  w.byte(static_cast<std::uint8_t>(r.clientSeeds.size()));
  for (const auto& seed : r.clientSeeds) w.hex(seed);
  w.byte(static_cast<std::uint8_t>(r.order.size()));
  for (int seat : r.order) w.byte(static_cast<std::uint8_t>(seat));
  w.varint(r.steps.size());
  std::uint32_t before = 0;
  for (const Step& step : r.steps) {
    w.byte(packStep(step));
    // Times are cut to tenths and stored as differences: steps at 1250 and 1900 ms become 12 and
    // 7, and read back as 1200 and 1900. The max turns a step earlier than the one before into a
    // difference of 0, where the unsigned subtraction would wrap.
    const std::uint32_t at = std::max(before, step.atMs / kStepTimeUnitMs);
    w.varint(at - before);
    before = at;
  }
  return w.take();
}

std::optional<MatchReplay> readBody(std::string_view in, std::string& why) {
  Reader r(in, why);
  MatchReplay m;
  const std::uint8_t variant = r.byte();
  if (variant > static_cast<std::uint8_t>(rules::Variant::Arrow)) r.fail("the variant is unknown");
  m.variant = static_cast<rules::Variant>(variant);
  m.first = r.byte();
  m.privateRoom = r.byte() == 1;
  m.stake = static_cast<std::int64_t>(r.varint());
  m.startedAt = static_cast<std::int64_t>(r.varint());
  m.room = r.text(64);
  m.matchId = r.text(64);
  m.commitment = r.hex();
  m.seed = r.hex();
  const std::uint8_t seats = r.byte();
  if (!r.failed() && (seats < 2 || seats > rules::kSeats)) r.fail("a match has 2 to 4 seats");
  // Each loop also stops on failure, otherwise a damaged count would go on filling the record with
  // zeros.
  for (std::uint8_t s = 0; s < seats && !r.failed(); ++s) {
    ReplaySeat seat;
    seat.name = r.text(128);
    const std::uint8_t flags = r.byte();
    seat.computer = (flags & 1) != 0;
    seat.corner = flags >> 1;
    seat.place = r.byte();
    seat.prize = static_cast<std::int64_t>(r.varint());
    m.seats.push_back(std::move(seat));
  }
  const std::uint8_t clientSeeds = r.byte();
  for (std::uint8_t s = 0; s < clientSeeds && !r.failed(); ++s) m.clientSeeds.push_back(r.hex());
  const std::uint8_t placed = r.byte();
  for (std::uint8_t s = 0; s < placed && !r.failed(); ++s) m.order.push_back(r.byte());
  const std::uint64_t steps = r.varint();
  // A step takes at least two bytes, one packed and one or more for the time, so a count above the
  // body's size is false and is refused before the loop.
  if (!r.failed() && steps > in.size()) r.fail("the record names more steps than it holds");
  std::uint32_t at = 0;
  for (std::uint64_t i = 0; i < steps && !r.failed(); ++i) {
    const std::uint8_t packed = r.byte();
    at += static_cast<std::uint32_t>(r.varint());
    m.steps.push_back(unpackStep(packed, at * kStepTimeUnitMs));
  }
  if (!r.failed() && !r.atEnd()) r.fail("the record has bytes after its last step");
  if (r.failed()) return std::nullopt;
  if (!checkReplay(m, why)) return std::nullopt;
  return m;
}

}  // namespace

// The header is the two magic bytes, the version and the form. The deflated form adds the raw
// length as a varint, and the margin of 4 in the test pays for it: a raw body of 300 bytes
// deflated to 250 makes 4 + 2 + 250 = 256 bytes instead of 304.
std::string encodeCompact(const MatchReplay& replay) {
  const std::string raw = body(replay);
  std::string out{kMagic[0], kMagic[1], static_cast<char>(kVersion)};
  // Goes into compress2 as the buffer's capacity and comes out as the bytes actually written.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string deflated(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) == Z_OK &&
      size + 4 < raw.size()) {
    deflated.resize(size);
    out += static_cast<char>(kDeflated);
    Writer length;
    length.varint(raw.size());
    out += length.take();
    return out + deflated;
  }
  out += static_cast<char>(kRaw);
  return out + raw;
}

std::optional<MatchReplay> decodeCompact(std::string_view bytes, std::string& why) {
  if (bytes.size() < 4 || bytes[0] != kMagic[0] || bytes[1] != kMagic[1]) {
    why = "this is not a match record";
    return std::nullopt;
  }
  if (static_cast<std::uint8_t>(bytes[2]) != kVersion) {
    why = "the record's version " + std::to_string(static_cast<std::uint8_t>(bytes[2])) + " is unknown";
    return std::nullopt;
  }
  const std::uint8_t form = static_cast<std::uint8_t>(bytes[3]);
  bytes.remove_prefix(4);
  if (form == kRaw) return readBody(bytes, why);
  if (form != kDeflated) {
    why = "the record's form is unknown";
    return std::nullopt;
  }
  Reader header(bytes, why);
  const std::uint64_t size = header.varint();
  // The size comes from the record itself, so it is capped before a buffer of that size is
  // allocated.
  if (header.failed() || size > kMaxInflated) {
    why = "the record's size is damaged";
    return std::nullopt;
  }
  // Finds where the length varint ends, as Reader does not tell its position: for AC 02 the set
  // top bit of AC moves skip to 2. The header read succeeded, so there is at least one byte.
  std::size_t skip = 1;
  while (skip < bytes.size() && (static_cast<std::uint8_t>(bytes[skip - 1]) & 0x80)) ++skip;
  std::string raw(size, '\0');
  uLongf inflated = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &inflated, reinterpret_cast<const Bytef*>(bytes.data() + skip),
                 static_cast<uLong>(bytes.size() - skip)) != Z_OK ||
      inflated != size) {
    why = "the record's compressed bytes are damaged";
    return std::nullopt;
  }
  return readBody(raw, why);
}

}  // namespace quorvana::replay
