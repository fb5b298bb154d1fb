/*
 * Makes the random seeds, checks the texts that go into hashes, and turns a keyed hash into dice
 * values. The constructor fixes the message's head in the key, and each draw appends only its
 * number. A draw therefore depends on nothing but seed, head, number and faces, and can be
 * repeated in any order.
 */
#include "fairdice/DiceStream.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "fairdice/DiceHash.h"
#include "fairdice/HexBytes.h"

namespace quorvana::fairdice {
namespace {

void systemRandom(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from where it stopped.
    const ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace

void DiceStream::KeyFree::operator()(DiceKey* key) const { freeDiceKey(key); }

Seed drawSeed() {
  Seed seed;
  systemRandom(seed.data(), seed.size());
  return seed;
}

std::string drawClientSeed() {
  std::array<std::uint8_t, kClientSeedDigits / 2> bytes;
  systemRandom(bytes.data(), bytes.size());
  return toHex(bytes.data(), bytes.size());
}

bool validClientSeed(std::string_view text) {
  return text.size() == kClientSeedDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool validMatchId(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

Digest commitment(const Seed& seed, std::string_view roomName, std::string_view matchId) {
  return sha256Of({std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()), roomName, ":", matchId});
}

namespace {

// The message's fixed head: the match id, the client seeds joined by ",", between ":".
std::string messageHead(std::string_view matchId, const std::vector<std::string>& clientSeeds) {
  // Match id "m1" with seeds "aa" and "bb" gives "m1:aa,bb:"; with no client seeds it is "m1::".
  std::string head(matchId);
  head += ':';
  for (std::size_t i = 0; i < clientSeeds.size(); ++i) {
    if (i > 0) head += ',';
    head += clientSeeds[i];
  }
  head += ':';
  return head;
}

}  // namespace

DiceStream::DiceStream(const Seed& seed, std::string_view matchId, const std::vector<std::string>& clientSeeds)
    : key_(newDiceKey(seed, messageHead(matchId, clientSeeds))) {}

DiceStream::~DiceStream() = default;
DiceStream::DiceStream(DiceStream&&) noexcept = default;
DiceStream& DiceStream::operator=(DiceStream&&) noexcept = default;

// Although const, this uses the key's scratch state through keyedDigest, so one stream must not be
// read by two threads at once.
int DiceStream::at(std::uint64_t n, int faces) const {
  if (faces < 2 || faces > 255) throw std::invalid_argument("a die has 2 to 255 faces");
  // For 6 faces 256 % 6 is 4, so the limit is 252: byte 251 gives 6 and bytes 252 to 255 are
  // skipped. For 5 faces only byte 255 is skipped.
  const unsigned limit = 256u - 256u % static_cast<unsigned>(faces);
  // A 64-bit number has at most 20 digits, so to_chars cannot run out of room.
  char index[24];
  const auto indexEnd = std::to_chars(index, index + sizeof index, n).ptr;
  const std::string_view number(index, static_cast<std::size_t>(indexEnd - index));
  std::string extended;
  for (std::uint64_t extension = 0;; ++extension) {
    if (extension > 0) extended = std::string(number) + ":" + std::to_string(extension);
    const Digest digest = keyedDigest(*key_, extension == 0 ? number : std::string_view(extended));
    for (std::uint8_t byte : digest) {
      if (byte < limit) return byte % faces + 1;
    }
  }
}

}  // namespace quorvana::fairdice
