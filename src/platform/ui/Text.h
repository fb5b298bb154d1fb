#pragma once
// A text drawn in its object's rectangle.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace quorvana {

enum class TextAlign { Left, Center, Right };

class Text : public Cloneable<Text> {
 public:
  std::string text;
  int fontSize = 28;
  Color color{0.1f, 0.1f, 0.1f, 1.0f};
  TextAlign align = TextAlign::Center;
  bool bold = false;
  bool masked = false;      // drawn as dots (passwords)
  std::string placeholder;  // drawn faintly while the text is empty
};

}  // namespace quorvana
