#include "fairdice/DiceStream.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include <openssl/evp.h>

#include "fairdice/HexBytes.h"

namespace quorvana::fairdice {
namespace {

constexpr std::size_t kBlock = 64;  // SHA-256's block

void systemRandom(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

void check(int ok) {
  if (ok != 1) throw std::runtime_error("SHA-256 failed");
}

void feed(EVP_MD_CTX* context, std::string_view text) { check(EVP_DigestUpdate(context, text.data(), text.size())); }

}  // namespace

void DiceStream::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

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
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) throw std::runtime_error("SHA-256 failed");
  check(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
  check(EVP_DigestUpdate(context.get(), seed.data(), seed.size()));
  feed(context.get(), roomName);
  feed(context.get(), ":");
  feed(context.get(), matchId);
  Digest digest;
  check(EVP_DigestFinal_ex(context.get(), digest.data(), nullptr));
  return digest;
}

DiceStream::DiceStream(const Seed& seed, std::string_view matchId, const std::vector<std::string>& clientSeeds)
    : inner_(EVP_MD_CTX_new()), outer_(EVP_MD_CTX_new()), scratchInner_(EVP_MD_CTX_new()), scratchOuter_(EVP_MD_CTX_new()) {
  if (!inner_ || !outer_ || !scratchInner_ || !scratchOuter_) throw std::runtime_error("SHA-256 failed");
  // The 32-byte key is shorter than a block: it is padded with zeros, not hashed.
  std::array<std::uint8_t, kBlock> innerPad{}, outerPad{};
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint8_t key = i < seed.size() ? seed[i] : 0;
    innerPad[i] = key ^ 0x36;
    outerPad[i] = key ^ 0x5c;
  }
  check(EVP_DigestInit_ex(inner_.get(), EVP_sha256(), nullptr));
  check(EVP_DigestUpdate(inner_.get(), innerPad.data(), innerPad.size()));
  check(EVP_DigestInit_ex(outer_.get(), EVP_sha256(), nullptr));
  check(EVP_DigestUpdate(outer_.get(), outerPad.data(), outerPad.size()));
  feed(inner_.get(), matchId);
  feed(inner_.get(), ":");
  for (std::size_t i = 0; i < clientSeeds.size(); ++i) {
    if (i > 0) feed(inner_.get(), ",");
    feed(inner_.get(), clientSeeds[i]);
  }
  feed(inner_.get(), ":");
}

DiceStream::~DiceStream() = default;
DiceStream::DiceStream(DiceStream&&) noexcept = default;
DiceStream& DiceStream::operator=(DiceStream&&) noexcept = default;

int DiceStream::at(std::uint64_t n, int faces) const {
  if (faces < 2 || faces > 255) throw std::invalid_argument("a die has 2 to 255 faces");
  const unsigned limit = 256u - 256u % static_cast<unsigned>(faces);
  char index[24];
  const auto indexEnd = std::to_chars(index, index + sizeof index, n).ptr;
  for (std::uint64_t extension = 0;; ++extension) {
    EVP_MD_CTX* in = scratchInner_.get();
    EVP_MD_CTX* out = scratchOuter_.get();
    check(EVP_MD_CTX_copy_ex(in, inner_.get()));
    feed(in, std::string_view(index, static_cast<std::size_t>(indexEnd - index)));
    if (extension > 0) {
      feed(in, ":");
      feed(in, std::to_string(extension));
    }
    Digest digest;
    check(EVP_DigestFinal_ex(in, digest.data(), nullptr));
    check(EVP_MD_CTX_copy_ex(out, outer_.get()));
    check(EVP_DigestUpdate(out, digest.data(), digest.size()));
    check(EVP_DigestFinal_ex(out, digest.data(), nullptr));
    for (std::uint8_t byte : digest) {
      if (byte < limit) return byte % faces + 1;
    }
  }
}

}  // namespace quorvana::fairdice
