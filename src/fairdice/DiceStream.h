#pragma once
// Committed dice. When a match starts the server draws a 256-bit seed from the system's
// CSPRNG and publishes its commitment
//     SHA-256(seed ‖ room name ‖ ":" ‖ match id)
// before the first roll; each device adds a client seed, so neither side alone picks the dice.
// Draw n (1, 2, ... in the order of the match: every roll and every Arrow bonus) is read from
//     HMAC-SHA256 (RFC 2104)(key = seed, message = match id ":" client seeds joined by "," ":" decimal n)
// byte by byte: a byte b below 256 - 256 % faces gives b % faces + 1, a higher one is passed
// over (no modulo bias). Should all 32 bytes be passed over (about 1 in 10^57 for a die), the
// bytes of the same HMAC over the message followed by ":1", ":2", ... follow. At the match's
// end the seed is revealed and anybody can repeat every draw (MatchRecord.h).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana::fairdice {

struct DiceKey;  // the keyed HMAC state of the hash in use (DiceHash.h)

inline constexpr std::size_t kSeedBytes = 32;
inline constexpr std::size_t kClientSeedDigits = 32;  // 128 bits as lower-case hex
inline constexpr int kRollFaces = 6;
inline constexpr int kBonusFaces = 5;  // the Arrow bonus moves 1-5 cells

using Seed = std::array<std::uint8_t, kSeedBytes>;
using Digest = std::array<std::uint8_t, 32>;

// A fresh match seed from the system's CSPRNG (getrandom).
Seed drawSeed();
// A fresh client seed (32 lower-case hex digits) from the system's CSPRNG.
std::string drawClientSeed();
// Exactly 32 lower-case hex digits.
bool validClientSeed(std::string_view text);
// 1 to 32 characters of [0-9A-Za-z-]: never a ":" or "," that would blur the message.
bool validMatchId(std::string_view text);

Digest commitment(const Seed& seed, std::string_view roomName, std::string_view matchId);

// SHA-256 and HMAC come from OpenSSL's libcrypto, which uses the processor's SHA instructions
// where there are any (a draw is a few hundred nanoseconds less than with a portable one); a
// build without it (the browser's) uses the portable ones of Sha256.h, with the same results.
class DiceStream {
 public:
  // `clientSeeds` in seat order; they must be valid (the referee replaces bad ones first).
  DiceStream(const Seed& seed, std::string_view matchId, const std::vector<std::string>& clientSeeds);
  ~DiceStream();
  DiceStream(DiceStream&&) noexcept;
  DiceStream& operator=(DiceStream&&) noexcept;

  // The value of draw `n` (from 1) on a die of `faces` (2-255) faces: 1 to faces.
  int at(std::uint64_t n, int faces) const;
  // The next draw of the match.
  int next(int faces) { return at(++drawn_, faces); }
  std::uint64_t drawn() const { return drawn_; }

 private:
  struct KeyFree {
    void operator()(DiceKey* key) const;
  };
  // HMAC (RFC 2104) keyed with the seed, the message's fixed head fed in; a draw copies it.
  std::unique_ptr<DiceKey, KeyFree> key_;
  std::uint64_t drawn_ = 0;
};

}  // namespace quorvana::fairdice
