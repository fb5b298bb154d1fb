/*
 * Paints the board and the dice faces pixel by pixel into pictures held in memory. The board is
 * built in layers on a Canvas measured in grid squares, later layers covering earlier ones: paper,
 * yards, ring, home columns, then the centre. The standard board size and the seven dice faces are
 * kept after their first painting; other requests are painted anew.
 */
#include "scenes/board/BoardArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "scenes/board/BoardGeometry.h"

namespace quorvana::board {
namespace {

constexpr std::array<Color, kCorners> kCornerColors{{
    {1.0f, 0.64f, 0.0f, 1.0f},
    {0.03f, 0.68f, 0.12f, 1.0f},
    {0.98f, 0.05f, 0.05f, 1.0f},
    {0.0f, 0.34f, 1.0f, 1.0f},
}};

// Channels are clamped and rounded to 0..255 before packing. The first corner colour (1.0, 0.64,
// 0.0, 1.0) becomes FF, A3, 00, FF, which is the number 0xFF00A3FF.
std::uint32_t rgba(Color c) {
  auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  // Bytes R, G, B, A in memory order on a little-endian machine.
  return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | channel(c.a) << 24;
}

// Blends from a at t = 0 to b at t = 1; the result is opaque whatever alpha the inputs have.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

class Canvas {
 public:
  explicit Canvas(int cell) : cell_(cell), size_(cell * kGridSize), pixels_(static_cast<std::size_t>(size_ * size_)) {}
  int size() const { return size_; }
  void fillCell(int col, int row, Color color, bool framed) {
    for (int y = 0; y < cell_; ++y)
      for (int x = 0; x < cell_; ++x) {
        // The frame lies inside the square, so two framed neighbours show a line two pixels wide
        // between them.
        const bool edge = framed && (x == 0 || y == 0 || x == cell_ - 1 || y == cell_ - 1);
        set(col * cell_ + x, row * cell_ + y, edge ? Color{0.45f, 0.45f, 0.45f, 1.0f} : color);
      }
  }
  // Takes the square's column and row, and a radius in squares; the added half moves the centre to
  // the middle of the square. With 32 pixels per square, disc(7, 7, 0.28) is centred on pixel 240
  // with a radius of 8.96.
  void disc(float col, float row, float radius, Color color) {
    const float cx = (col + 0.5f) * static_cast<float>(cell_), cy = (row + 0.5f) * static_cast<float>(cell_);
    const float r = radius * static_cast<float>(cell_);
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, color);
  }
  // Pixels outside the canvas are ignored, so shapes may reach over its edge.
  void set(int x, int y, Color color) {
    if (x >= 0 && y >= 0 && x < size_ && y < size_) pixels_[static_cast<std::size_t>(y * size_ + x)] = rgba(color);
  }
  // Moves the pixels out, so nothing may be drawn afterwards; size() stays valid.
  std::vector<std::uint32_t> take() { return std::move(pixels_); }
  int cell() const { return cell_; }

 private:
  int cell_;
  // Must stay declared before pixels_: members are initialised in declaration order, and the
  // buffer's length is computed from size_.
  int size_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

Color cornerColor(int corner) { return kCornerColors[static_cast<std::size_t>(std::clamp(corner, 0, kCorners - 1))]; }

static Picture drawBoard(int pixelsPerCell) {
  Canvas canvas(std::max(4, pixelsPerCell));
  const Color paper{0.97f, 0.95f, 0.9f, 1.0f};
  const Color white{1.0f, 1.0f, 1.0f, 1.0f};
  for (int row = 0; row < kGridSize; ++row)
    for (int col = 0; col < kGridSize; ++col) canvas.fillCell(col, row, paper, false);

  for (int q = 0; q < kCorners; ++q) {
    // The yard: the 6 × 6 block around the corner's four slots, with a light inner field.
    const GridPoint first = yardSlot(q, 0);
    // Slot 0 lies one and a half squares in from the left and top edges of the block, so a slot at
    // column 1.5 puts the block's first column at 0.
    const int col0 = static_cast<int>(std::lround(first.col - 1.5f)), row0 = static_cast<int>(std::lround(first.row - 1.5f));
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) {
        // Leaves a border one square wide in the full corner colour around a 4 × 4 field mixed
        // three quarters towards white.
        const bool inner = r >= 1 && r <= 4 && c >= 1 && c <= 4;
        canvas.fillCell(col0 + c, row0 + r, inner ? mix(cornerColor(q), white, 0.75f) : cornerColor(q), false);
      }
    for (int p = 0; p < kPawnsPerCorner; ++p) {
      const GridPoint slot = yardSlot(q, p);
      canvas.disc(slot.col, slot.row, 0.55f, white);
    }
  }
  for (int r = 0; r < kRingCells; ++r) {
    const GridPoint at = ringCell(r);
    // Start squares come every 13 ring cells, and the quotient names the corner: cell 26 gets the
    // colour of corner 2.
    const bool start = r % 13 == 0;
    canvas.fillCell(static_cast<int>(at.col), static_cast<int>(at.row), start ? cornerColor(r / 13) : white, true);
    // A start square already stands out by its colour, so only the other safe squares get a grey
    // dot.
    if (isSafeRingCell(r) && !start) canvas.disc(at.col, at.row, 0.28f, Color{0.6f, 0.6f, 0.6f, 1.0f});
  }
  for (int q = 0; q < kCorners; ++q)
    for (int k = 0; k < kHomeColumnCells; ++k) {
      const GridPoint at = homeStretchCell(q, k);
      canvas.fillCell(static_cast<int>(at.col), static_cast<int>(at.row), cornerColor(q), true);
    }
  // The home: the middle 3 × 3 squares as four triangles, each in the colour of the corner
  // whose home column reaches it.
  const float mid = 7.5f * static_cast<float>(canvas.cell());
  std::array<Vec2, kCorners> towards{};
  for (int q = 0; q < kCorners; ++q) {
    const GridPoint entry = homeStretchCell(q, kHomeColumnCells - 1);
    // The direction from the middle square to the last square of the corner's home column.
    towards[static_cast<std::size_t>(q)] = {entry.col - 7.0f, entry.row - 7.0f};
  }
  for (int y = 6 * canvas.cell(); y < 9 * canvas.cell(); ++y)
    for (int x = 6 * canvas.cell(); x < 9 * canvas.cell(); ++x) {
      const float dx = static_cast<float>(x) + 0.5f - mid, dy = static_cast<float>(y) + 0.5f - mid;
      int best = 0;
      float bestDot = -1e9f;
      for (int q = 0; q < kCorners; ++q) {
        // The largest dot product picks the direction the pixel leans towards most. For a pixel at
        // (-20, 5) from the centre, the direction (-1, 0) scores 20 and (0, 1) scores 5, so the
        // first wins. On a tie the lower corner number keeps the pixel.
        const float dot = dx * towards[static_cast<std::size_t>(q)].x + dy * towards[static_cast<std::size_t>(q)].y;
        if (dot > bestDot) {
          bestDot = dot;
          best = q;
        }
      }
      canvas.set(x, y, cornerColor(best));
    }

  Picture picture;
  picture.name = "ludo-board";
  picture.width = picture.height = canvas.size();
  picture.pixels = std::make_shared<const std::vector<std::uint32_t>>(canvas.take());
  return picture;
}

// Value 0 is the rolling face, with its own name and paler pips.
static Picture drawDiceFace(int value) {
  constexpr int kSize = 60;
  auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(kSize * kSize));
  const Color face{1.0f, 1.0f, 1.0f, 1.0f}, edge{0.35f, 0.35f, 0.35f, 1.0f};
  const Color pip = value == 0 ? Color{0.75f, 0.75f, 0.75f, 1.0f} : Color{0.1f, 0.1f, 0.1f, 1.0f};
  // Pip places on a 3 × 3 grid, by face value; the rolling face shows all nine faintly.
  static const std::array<std::vector<int>, 7> kPips{{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {4}, {0, 8}, {0, 4, 8}, {0, 2, 6, 8}, {0, 2, 4, 6, 8}, {0, 2, 3, 5, 6, 8}}};
  const auto& pips = kPips[static_cast<std::size_t>(std::clamp(value, 0, 6))];
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool border = x < 3 || y < 3 || x >= kSize - 3 || y >= kSize - 3;
      Color c = border ? edge : face;
      for (int place : pips) {
        // Place 5 is column 2, row 1, so its pip is centred on (45, 30); the test below gives it a
        // radius of 5 pixels.
        const float px = 15.0f + 15.0f * static_cast<float>(place % 3), py = 15.0f + 15.0f * static_cast<float>(place / 3);
        const float dx = static_cast<float>(x) + 0.5f - px, dy = static_cast<float>(y) + 0.5f - py;
        if (dx * dx + dy * dy < 25.0f) c = pip;
      }
      (*pixels)[static_cast<std::size_t>(y * kSize + x)] = rgba(c);
    }
  Picture picture;
  picture.name = value == 0 ? "dice-rolling" : "dice-" + std::to_string(value);
  picture.width = picture.height = kSize;
  picture.pixels = std::move(pixels);
  return picture;
}

// Pictures never change once painted (their pixels are shared and read-only), so each is
// painted once per process: the matches after the first paint nothing.
Picture paintBoard(int pixelsPerCell) {
  // Only the 32-pixel size is kept; another size is painted again on each call.
  if (pixelsPerCell != 32) return drawBoard(pixelsPerCell);
  static const Picture standard = drawBoard(32);
  return standard;
}

Picture paintDiceFace(int value) {
  // The first call paints all seven faces, whichever one it asks for.
  static const std::array<Picture, 7> faces = [] {
    std::array<Picture, 7> all;
    for (int v = 0; v < 7; ++v) all[static_cast<std::size_t>(v)] = drawDiceFace(v);
    return all;
  }();
  // Values outside 0 to 6 must not index the array, so they are painted separately.
  if (value < 0 || value > 6) return drawDiceFace(value);
  return faces[static_cast<std::size_t>(value)];
}

}  // namespace quorvana::board
