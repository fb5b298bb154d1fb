#pragma once
// An editable text: a tap on its object (which carries a Button) focuses it, and typed text
// and Backspace change its Text. One field of a world has the focus at a time.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class TextField : public Cloneable<TextField> {
 public:
  std::size_t maxLength = 64;  // in bytes of UTF-8
  void Start() override;
  void focus();
  bool focused() const;
  void type(const std::string& utf8);
  void erase();  // the last character
};

// The focused field of `world`, or nullptr.
TextField* focusedField(World& world);

}  // namespace quorvana
