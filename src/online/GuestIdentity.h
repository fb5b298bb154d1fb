#pragma once
// The guest login's device identity and a new guest's name.
#include <string>

namespace quorvana {

class Random;

// A new random identifier in the standard GUID text form: 32 lower-case hexadecimal digits
// grouped 8-4-4-4-12 by hyphens (version 4). It is the guest's only credential, so it is drawn
// from the system's random source, never from the game's seeded one.
std::string newGuestIdentifier();

// A private room's code: eight decimal digits. Whoever knows it may join, so it is drawn from
// the system's random source, never from the game's seeded one.
std::string newPrivateRoomCode();

// "Guest" followed by six digits, each drawn uniformly from 0 to 8.
std::string newGuestName(Random& random);

}  // namespace quorvana
