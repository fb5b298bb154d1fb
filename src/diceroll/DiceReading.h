#pragma once
// The dice table's measures and the rules that read a die from its pose.
//
// Each die carries six side markers "Side1" … "Side6", one at the centre of each face: the
// marker "SideK" sits on the face that shows K, so when it lies in the reading zone (the thin
// layer just above the table top) that face is down and 7 − K is on top.
#include <array>
#include <string_view>
#include <vector>

#include "diceroll/Space.h"

namespace quorvana::diceroll {

struct DiceTableSpec {
  float halfWidth = 8.0f;     // the playing surface spans x in [-halfWidth, halfWidth]
  float halfDepth = 10.5f;    // and z in [-halfDepth, halfDepth]
  float rimHeight = 1.4f;     // the raised border that keeps dice on the table
  float rimThickness = 1.0f;
  float dieHalf = 1.0f;       // half the edge of a die
  float zoneDepth = 0.2f;     // height of the reading zone above the table top
};

// The face value K of the marker named "SideK" (K in 1..6); 0 for any other name.
int sideNumber(std::string_view name);
// The value on top when the marker of that name touches the zone: "Side1" → 6 … "Side6" → 1,
// any other name → 0.
int valueForSide(std::string_view name);
// The marker name of face K ("Side3" for 3).
std::string_view sideName(int face);

// The outward normal, in the die's own axes, of the face showing `face` (1..6). Opposite faces
// add up to seven.
V3 faceNormal(int face);

// The faces whose markers lie in the reading zone for a die at `pose`, in face order.
std::vector<int> facesInZone(const Pose& pose, const DiceTableSpec& table);

// True when the centre of a die at `pose` is no longer over the playing surface (it has
// jumped the rim or fallen through).
bool offTable(const Pose& pose, const DiceTableSpec& table);

}  // namespace quorvana::diceroll
