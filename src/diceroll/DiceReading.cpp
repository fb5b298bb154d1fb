/*
 * Finds which faces of a die touch the table top by placing a marker at each face centre and
 * testing its world position. A face from facesInZone goes through sideName and valueForSide to
 * become the value on top. Nothing here keeps state, so each answer depends on the arguments
 * alone.
 */
#include "diceroll/DiceReading.h"

#include <cmath>

namespace quorvana::diceroll {
namespace {
constexpr std::array<std::string_view, 6> kSideNames{"Side1", "Side2", "Side3", "Side4", "Side5", "Side6"};
}

int sideNumber(std::string_view name) {
  for (int k = 1; k <= 6; ++k)
    if (name == kSideNames[static_cast<std::size_t>(k - 1)]) return k;
  return 0;
}

int valueForSide(std::string_view name) {
  const int k = sideNumber(name);
  return k == 0 ? 0 : 7 - k;
}

std::string_view sideName(int face) { return face >= 1 && face <= 6 ? kSideNames[static_cast<std::size_t>(face - 1)] : ""; }

V3 faceNormal(int face) {
  switch (face) {
    case 1: return {0, 1, 0};
    case 6: return {0, -1, 0};
    case 2: return {1, 0, 0};
    case 5: return {-1, 0, 0};
    case 3: return {0, 0, 1};
    case 4: return {0, 0, -1};
    default: return {};
  }
}

std::vector<int> facesInZone(const Pose& pose, const DiceTableSpec& table) {
  std::vector<int> faces;
  for (int face = 1; face <= 6; ++face) {
    // The unit normal times half an edge is the face's centre. For an unrotated die of half edge 1
    // centred at y = 1, face 6 lands at y = 0 and the others at 1 or 2, so the result is {6}.
    const V3 marker = pose.toWorld(faceNormal(face) * table.dieHalf);
    const bool overSurface = std::fabs(marker.x) <= table.halfWidth && std::fabs(marker.z) <= table.halfDepth;
    // A little below the top still counts: the collision margin lets a body sink a hair.
    if (overSurface && marker.y >= -table.zoneDepth && marker.y <= table.zoneDepth) faces.push_back(face);
  }
  return faces;
}

bool offTable(const Pose& pose, const DiceTableSpec& table) {
  const V3 p = pose.position;
  return p.y < -table.dieHalf || std::fabs(p.x) > table.halfWidth || std::fabs(p.z) > table.halfDepth;
}

}  // namespace quorvana::diceroll
