/*
 * Builds the HUD's hidden captions in two steps: one function finds or makes a shared holder, the
 * other hangs a new caption under it. Only the holder is looked up first, so a caller that may run
 * twice must itself guard against duplicate captions.
 */
#include "content/CaptionAuthoring.h"

#include "content/LayoutKit.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {
constexpr double kPopSeconds = 0.3;
constexpr engine::Vec2 kSize{480.f, 48.f};  // clear of the coin and gem boards
constexpr engine::Color kPanel = look::kPanel;
constexpr float kFontSize = look::kHeading;
}  // namespace

engine::Object& CaptionHolder(engine::World& world, const std::string& name) {
  engine::Object* canvas = world.find_path("Canvas");
  // Searches the same place the holder is created in, under the canvas or at the root, so repeated
  // calls with one name share one holder.
  if (engine::Object* found = canvas ? canvas->find(name) : world.find_path(name)) return *found;
  engine::Object& holder = world.create(name, canvas);
  holder.add<engine::Layout>().rect = engine::RectLayout::fill();
  return holder;
}

engine::Object& AuthorCaption(engine::World& world, engine::Object& holder, const std::string& name,
                              const std::string& words, float below_top, engine::Color color) {
  engine::Object& caption = world.create(name, &holder);
  // Switched off before its parts are added, so it is never active half built.
  caption.set_active(false);
  // Anchored to the middle of the top edge with y upward: a `below_top` of 110 becomes an offset
  // of -110.
  caption.add<engine::Layout>().rect = engine::RectLayout::at({0.5f, 1.f}, {0.f, -below_top}, kSize);
  auto& panel = caption.add<engine::Image>();
  panel.color = kPanel;
  panel.corner_radius = 10.f;
  auto& text = caption.add<engine::Text>();
  text.text = words;
  text.color = color;
  text.font_size = kFontSize;
  text.bold = true;
  auto& pop = caption.add<engine::Tween>();
  pop.id = "pop";
  pop.duration = kPopSeconds;
  pop.auto_play = false;
  return caption;
}
