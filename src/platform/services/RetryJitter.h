#pragma once
// Retry pauses drawn at random below their bound ("full jitter"), so clients that lost the
// same server at the same moment do not all come back in the same instant.

namespace quorvana {

// A pause drawn uniformly from (0, bound] seconds, never shorter than a twentieth of a second
// so a retry never becomes a tight loop. Drawn from the system's random source: devices
// started with the same game seed still spread out.
double fullJitter(double bound);

}  // namespace quorvana
