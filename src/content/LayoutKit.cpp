/*
 * Gives objects their layout, plate and text by reusing a component or named child where one
 * exists and adding it where not, so a repeated pass updates the scene and does not double it. The
 * style builders return plain values; Place is what writes them to an object, and AddPlate goes
 * through it, while AddText sets the look of its text through Type.
 */
#include "content/LayoutKit.h"

#include "platform/object.h"
#include "platform/world.h"

namespace look {

using engine::Object;

Object* Place(engine::World& world, Object* o, const engine::RectLayout& rect, const Style& style) {
  if (!o) return nullptr;
  auto* layout = o->get<engine::Layout>();
  if (!layout) layout = &o->add<engine::Layout>();
  layout->rect = rect;
  // Written on each call, so a later Place with a default style clears a block set earlier; a
  // style without a plate or label leaves those parts as they were.
  layout->blocks_pointer = style.blocks;
  if (style.plate) {
    auto* image = o->get<engine::Image>();
    if (!image) image = &o->add<engine::Image>();
    image->color = *style.plate;
    image->corner_radius = style.radius;
  }
  if (style.label) {
    Object* label = o->find("Label");
    if (!label) {
      label = &world.create("Label", o);
      label->add<engine::Layout>().rect = engine::RectLayout::fill({6, 0});
      label->add<engine::Text>();
    }
    auto* text = label->get<engine::Text>();
    text->text = style.label->text;
    text->font_size = style.label->size;
    text->bold = style.label->bold;
    text->color = style.label->color;
  }
  return o;
}

Object* Place(engine::World& world, const std::string& path, const engine::RectLayout& rect,
              const Style& style) {
  return Place(world, world.find_path(path), rect, style);
}

Style Button(const std::string& label, float size) { return {kButton, 12, Label{label, size, kText}, false}; }

Style MainButton(const std::string& label, float size) {
  return {kAmber, 12, Label{label, size, kAmberText}, false};
}

// Half the diameter as corner radius gives a circle only if the rect passed to Place is a square
// of that diameter.
Style Round(Color c, float diameter, const std::string& label, float size) {
  Style s{c, diameter * 0.5f, std::nullopt, false};
  if (!label.empty()) s.label = Label{label, size, kText};
  return s;
}

Style Plate(Color c, float radius) { return {c, radius, std::nullopt, false}; }

engine::Text* Type(Object* o, float size, bool bold, Color color, engine::TextAlign align) {
  auto* t = o ? o->get<engine::Text>() : nullptr;
  if (!t) return nullptr;
  t->font_size = size;
  t->bold = bold;
  t->color = color;
  t->alignment = align;
  return t;
}

Object& AddText(engine::World& world, Object& parent, const std::string& name, const engine::RectLayout& rect,
                const Label& label, engine::TextAlign align) {
  Object* o = parent.find(name);
  if (!o) o = &world.create(name, &parent);
  if (!o->get<engine::Layout>()) o->add<engine::Layout>();
  o->get<engine::Layout>()->rect = rect;
  auto* t = o->get<engine::Text>();
  if (!t) t = &o->add<engine::Text>();
  t->text = label.text;
  Type(o, label.size, label.bold, label.color, align);
  return *o;
}

Object& AddPlate(engine::World& world, Object& parent, const std::string& name,
                 const engine::RectLayout& rect, Color c, float radius) {
  Object* o = parent.find(name);
  if (!o) o = &world.create(name, &parent);
  Place(world, o, rect, Plate(c, radius));
  return *o;
}

void FillUnplaced(Object& root) {
  if (!root.get<engine::Layout>()) root.add<engine::Layout>().rect = engine::RectLayout::fill();
  // Goes below objects that already have a layout too, so an unplaced child deep inside a placed
  // one is still reached.
  for (Object* c : root.children()) FillUnplaced(*c);
}

void BringToFront(Object& o) {
  Object* parent = o.parent();
  if (!parent) return;
  // Leaving the parent and joining it again puts the object last among the children.
  o.set_parent(nullptr, false);
  o.set_parent(parent, false);
}

}  // namespace look
