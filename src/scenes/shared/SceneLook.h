#pragma once
// The look the screens share: their colours and placed boxes, labels, fields and buttons on
// the portrait canvas (positions from the parent's centre, y up).
#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace quorvana::look {

inline constexpr Color kBackground{0.93f, 0.95f, 0.98f, 1.0f};
inline constexpr Color kPanel{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kInk{0.11f, 0.13f, 0.18f, 1.0f};
inline constexpr Color kMuted{0.38f, 0.42f, 0.5f, 1.0f};
inline constexpr Color kPrimary{0.13f, 0.45f, 0.87f, 1.0f};
inline constexpr Color kGo{0.12f, 0.62f, 0.32f, 1.0f};
inline constexpr Color kWarn{0.86f, 0.22f, 0.2f, 1.0f};
inline constexpr Color kGold{0.98f, 0.76f, 0.15f, 1.0f};
inline constexpr Color kField{0.95f, 0.96f, 0.98f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

inline GameObject& place(GameObject& object, Vec2 at, Vec2 size) {
  object.anchoredPosition = at;
  object.size = size;
  return object;
}

// A box drawn with a picture name (rounded "panel", "button", "field", ...) and a colour.
inline Image& paint(GameObject& object, const std::string& sprite, Color color) {
  auto* image = object.GetComponent<Image>();
  if (!image) image = &object.AddComponent<Image>();
  image->sprite.name = sprite;
  image->color = color;
  return *image;
}

inline Text& write(GameObject& object, const std::string& text, int size, Color color = kInk, bool bold = false,
                   TextAlign align = TextAlign::Center) {
  auto* t = object.GetComponent<Text>();
  if (!t) t = &object.AddComponent<Text>();
  if (!text.empty()) t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->align = align;
  return *t;
}

inline GameObject& label(World& world, GameObject* parent, const std::string& name, const std::string& text, Vec2 at,
                         Vec2 size, int fontSize, Color color = kInk, bool bold = false) {
  GameObject& object = world.createObject(name, parent);
  place(object, at, size);
  write(object, text, fontSize, color, bold);
  return object;
}

// The caption of a button: a child text, so the button's own Text (if any) stays its value.
inline void caption(World& world, GameObject& button, const std::string& text, int fontSize = 30, Color color = kWhite) {
  GameObject& object = world.createObject("Label", &button);
  object.size = button.size;
  write(object, text, fontSize, color, true);
}

inline GameObject& button(World& world, GameObject* parent, const std::string& name, const std::string& text, Vec2 at,
                          Vec2 size, Color color, std::function<void()> onTap) {
  GameObject& object = world.createObject(name, parent);
  place(object, at, size);
  paint(object, "button", color);
  auto& tappable = object.AddComponent<Button>();
  if (onTap) tappable.addListener(std::move(onTap));
  if (!text.empty()) caption(world, object, text);
  return object;
}

// Makes an existing text object an input field: a box that takes focus on a tap.
inline void field(GameObject& object, Vec2 at, Vec2 size, const std::string& placeholder, bool masked = false) {
  place(object, at, size);
  paint(object, "field", kField);
  Text& text = write(object, {}, 28, kInk, false, TextAlign::Left);
  text.placeholder = placeholder;
  text.masked = masked;
  if (!object.GetComponent<Button>()) object.AddComponent<Button>();
  object.AddComponent<TextField>();
}

// The "CPU" mark of a computer player's seat, avatar or result row: a dark pill with white
// text, hidden until a computer sits there; `text` gets its label.
inline GameObject& computerMark(World& world, GameObject* parent, Vec2 at, Vec2 size, Text*& text) {
  GameObject& mark = place(world.createObject("CpuMark", parent), at, size);
  paint(mark, "button", {0.16f, 0.18f, 0.26f, 1.0f});
  GameObject& caption = place(world.createObject("Label", &mark), {0, 0}, size);
  text = &write(caption, "CPU", static_cast<int>(size.y * 0.6f), kWhite, true);
  mark.SetActive(false);
  return mark;
}

inline void fullScreen(GameObject& object, Color color) {
  place(object, {0, 0}, {720, 1280});
  paint(object, "screen", color);
}

// A dimmed full-screen layer (hidden unless `active`) with a white window of `windowSize` in
// the middle, which `window` gets.
inline GameObject& overlay(World& world, GameObject* parent, const std::string& name, Vec2 windowSize, GameObject*& window,
                           bool active = false) {
  GameObject& layer = world.createObject(name, parent);
  layer.SetActive(active);
  fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.55f});
  window = &place(world.createObject("Window", &layer), {0, 0}, windowSize);
  paint(*window, "window", kPanel);
  return layer;
}

}  // namespace quorvana::look
