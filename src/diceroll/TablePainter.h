#pragma once
// Paints the dice table as the player sees it: a felt top inside a wooden rim, seen from
// above the near edge, and ivory dice with pips, lit by one lamp that casts their shadows.
#include <cstdint>
#include <vector>

#include "diceroll/DiceReading.h"
#include "diceroll/Raster.h"
#include "diceroll/Space.h"

namespace quorvana::diceroll {

struct TablePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // packed RGBA, red in the low byte
};

class TablePainter {
 public:
  // A picture of `width` × `height` pixels, drawn `supersample` times larger in each
  // direction and averaged down (1: no smoothing of edges).
  TablePainter(DiceTableSpec table, int width, int height, int supersample = 1);

  // The table with dice at `dice`.
  TablePicture paint(const std::vector<Pose>& dice);

  static Camera camera();

 private:
  void drawTable();
  // Paints the felt again where `die` darkens it (its shadow and the patch under it).
  void drawFeltUnder(const Pose& die, const std::vector<Pose>& dice);
  void drawDie(const Pose& pose);

  DiceTableSpec table_;
  int width_, height_, supersample_;
  Raster raster_;
  Raster::Layer bare_;  // the table without dice, painted once
  bool haveBare_ = false;
};

}  // namespace quorvana::diceroll
