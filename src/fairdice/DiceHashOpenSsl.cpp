// The dice's hash from OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <stdexcept>

#include "fairdice/DiceHash.h"

namespace quorvana::fairdice {
namespace {

constexpr std::size_t kBlock = 64;  // SHA-256's block

void check(int ok) {
  if (ok != 1) throw std::runtime_error("SHA-256 failed");
}

void feed(EVP_MD_CTX* context, std::string_view text) { check(EVP_DigestUpdate(context, text.data(), text.size())); }

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context newContext() {
  Context context(EVP_MD_CTX_new());
  if (!context) throw std::runtime_error("SHA-256 failed");
  return context;
}

}  // namespace

// HMAC as two SHA-256 states: the inner one keyed (key ^ ipad) with the message's fixed head
// fed in, the outer one keyed (key ^ opad). A draw copies them into the scratch pair.
struct DiceKey {
  Context inner = newContext(), outer = newContext(), scratchInner = newContext(), scratchOuter = newContext();
};

Digest sha256Of(std::initializer_list<std::string_view> parts) {
  const Context context = newContext();
  check(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
  for (std::string_view part : parts) feed(context.get(), part);
  Digest digest;
  check(EVP_DigestFinal_ex(context.get(), digest.data(), nullptr));
  return digest;
}

DiceKey* newDiceKey(const Seed& seed, std::string_view head) {
  auto key = std::make_unique<DiceKey>();
  // The 32-byte key is shorter than a block: it is padded with zeros, not hashed.
  std::array<std::uint8_t, kBlock> innerPad{}, outerPad{};
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint8_t byte = i < seed.size() ? seed[i] : 0;
    innerPad[i] = byte ^ 0x36;
    outerPad[i] = byte ^ 0x5c;
  }
  check(EVP_DigestInit_ex(key->inner.get(), EVP_sha256(), nullptr));
  check(EVP_DigestUpdate(key->inner.get(), innerPad.data(), innerPad.size()));
  check(EVP_DigestInit_ex(key->outer.get(), EVP_sha256(), nullptr));
  check(EVP_DigestUpdate(key->outer.get(), outerPad.data(), outerPad.size()));
  feed(key->inner.get(), head);
  return key.release();
}

void freeDiceKey(DiceKey* key) { delete key; }

Digest keyedDigest(DiceKey& key, std::string_view tail) {
  EVP_MD_CTX* in = key.scratchInner.get();
  EVP_MD_CTX* out = key.scratchOuter.get();
  check(EVP_MD_CTX_copy_ex(in, key.inner.get()));
  feed(in, tail);
  Digest digest;
  check(EVP_DigestFinal_ex(in, digest.data(), nullptr));
  check(EVP_MD_CTX_copy_ex(out, key.outer.get()));
  check(EVP_DigestUpdate(out, digest.data(), digest.size()));
  check(EVP_DigestFinal_ex(out, digest.data(), nullptr));
  return digest;
}

}  // namespace quorvana::fairdice
