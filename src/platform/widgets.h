#pragma once
// Interface widgets as models: the logic drives them, the window draws them, tests read them.
#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class Image : public Behaviour<Image> {
 public:
  float fill_amount() const { return fill_; }
  void set_fill_amount(float fill) { fill_ = clamp01(fill); }
  Color color = Color::white();
  std::string sprite;

 private:
  float fill_ = 1.f;
};

class Text : public Behaviour<Text> {
 public:
  std::string text;
  Color color = Color::white();
};

// A button records the handler and argument it is bound to, so that a player (or the
// runner) can find and click it by them.
class Button : public Behaviour<Button> {
 public:
  bool interactable = true;
  std::string handler;
  std::string argument;
  std::function<void()> action;

  void bind(std::string handler_name, std::string arg, std::function<void()> call) {
    handler = std::move(handler_name);
    argument = std::move(arg);
    action = std::move(call);
  }
  // Clickable when running and interactable.
  bool clickable() const { return running() && interactable; }
  // A click as the player makes it: runs in the input step of the next frame.
  bool click();
};

// A slider runs its handler only when its value changes.
class Slider : public Behaviour<Slider> {
 public:
  float min_value = 0.f;
  float max_value = 1.f;
  bool interactable = true;
  std::function<void(float)> on_changed;

  float value() const { return value_; }
  // Sets the value as the logic does; the handler runs when it changes.
  void set_value(float v);
  // Quietly, as authoring does.
  void set_value_without_notify(float v) { value_ = clamp(v); }
  // A drag by the player: runs in the input step of the next frame.
  bool drag_to(float v);

 private:
  float clamp(float v) const { return v < min_value ? min_value : (v > max_value ? max_value : v); }
  float value_ = 0.f;
};

class ScrollView : public Behaviour<ScrollView> {
 public:
  bool input_enabled = true;
  float horizontal_position() const { return horizontal_; }
  void set_horizontal_position(float p) { horizontal_ = clamp01(p); }

 private:
  float horizontal_ = 0.f;
};

}  // namespace engine
