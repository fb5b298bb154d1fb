// The dice's hash without OpenSSL: the portable SHA-256 and HMAC of Sha256.h.
#include "fairdice/DiceHash.h"
#include "fairdice/Sha256.h"

namespace quorvana::fairdice {

struct DiceKey {
  HmacSha256 headFed;
};

Digest sha256Of(std::initializer_list<std::string_view> parts) {
  Sha256 hash;
  for (std::string_view part : parts) hash.update(part);
  return hash.finish();
}

DiceKey* newDiceKey(const Seed& seed, std::string_view head) {
  auto* key = new DiceKey{HmacSha256(seed.data(), seed.size())};
  key->headFed.update(head);
  return key;
}

void freeDiceKey(DiceKey* key) { delete key; }

Digest keyedDigest(DiceKey& key, std::string_view tail) {
  HmacSha256 draw = key.headFed;
  draw.update(tail);
  return draw.finish();
}

}  // namespace quorvana::fairdice
