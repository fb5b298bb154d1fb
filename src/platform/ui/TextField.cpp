/*
 * Keeps the focus in one record per world, so focusing a field takes it from the previous one, and
 * edits the Text on the field's own object.
 */
#include "platform/ui/TextField.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"

namespace quorvana {
namespace {

struct FieldFocus {
  Ref<TextField> field;
};

}  // namespace

TextField* focusedField(World& world) {
  TextField* field = world.single<FieldFocus>().field.get();
  // A hidden field stays in the record but gets no input while hidden.
  return field && field->gameObject().activeInHierarchy() ? field : nullptr;
}

void TextField::Start() {
  if (auto* button = gameObject().GetComponent<Button>()) {
    Ref<TextField> self(this);
    button->addListener([self] {
      if (TextField* field = self.get()) field->focus();
    });
  }
}

void TextField::focus() { world().single<FieldFocus>().field = Ref<TextField>(this); }

bool TextField::focused() const { return world().single<FieldFocus>().field.get() == this; }

void TextField::type(const std::string& utf8) {
  Text* text = gameObject().GetComponent<Text>();
  if (!text) return;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) < 0x20) return;  // no control characters in a field
  // Text that does not fit is refused whole: with 63 bytes held and a limit of 64, a two-byte
  // character is dropped.
  if (text->text.size() + utf8.size() <= maxLength) text->text += utf8;
}

void TextField::erase() {
  Text* text = gameObject().GetComponent<Text>();
  if (!text || text->text.empty()) return;
  // For the bytes 61 C3 A9 the cut starts at A9, steps back to C3 and leaves 61.
  std::size_t cut = text->text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text->text[cut]) & 0xC0) == 0x80) --cut;  // a whole UTF-8 character
  text->text.erase(cut);
}

}  // namespace quorvana
