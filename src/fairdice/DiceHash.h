#pragma once
// The hash behind the dice, one of two interchangeable builds: OpenSSL's libcrypto
// (DiceHashOpenSsl.cpp, the native programs) or the portable SHA-256 (DiceHashPortable.cpp,
// builds without libcrypto). Both give the same digests; DiceStream.cpp holds the rest.
#include <initializer_list>
#include <string_view>

#include "fairdice/DiceStream.h"

namespace quorvana::fairdice {

// SHA-256 of the parts one after the other.
Digest sha256Of(std::initializer_list<std::string_view> parts);
// The HMAC state keyed with `seed` with `head` fed in.
DiceKey* newDiceKey(const Seed& seed, std::string_view head);
void freeDiceKey(DiceKey* key);
// HMAC(seed, head ‖ tail). The key keeps scratch state: one caller at a time.
Digest keyedDigest(DiceKey& key, std::string_view tail);

}  // namespace quorvana::fairdice
